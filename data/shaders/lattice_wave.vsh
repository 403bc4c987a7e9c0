; The lattice's wave: every vertex rises and falls on a slow wave that travels across the
; room in world space, lit from one side with a rim of light where the surface turns away
; from the eye.
;   c0-c3   view x projection (automatic 16)
;   c4      shader vector 0: wave phase, wave height, waves per unit, rim strength (automatic 41)
;   c5      shader vector 1: the lattice's colour (automatic 42)
;   c6      the eye in object space (automatic 11)
;   c7      2, 1, 3, 0.5
;   c8      the light's direction in world space (toward the light)
;   c9      texture repeat u, v and offset u, v (automatic 26)
;   c14     ambient, diffuse, crest glow, the rim's share
;   c10-c13 world (automatic 12)
vs_1_1
dcl_position v0
dcl_normal v1
dcl_texcoord0 v3
m4x4 r2, v0, c10
; phase = (x + 0.6 z) * waves per unit + phase, folded into one period
mul r0.x, r2.z, c7.w
add r0.x, r0.x, r2.x
mad r0.x, r0.x, c4.z, c4.x
frc r0.xy, r0.x
; a smooth wave from the triangle |2f - 1|: s = t t (3 - 2t), wave = 2s - 1
mad r0.x, r0.x, c7.x, -c7.y
max r0.x, r0.x, -r0.x
mul r1.x, r0.x, r0.x
mad r1.y, r0.x, -c7.x, c7.z
mul r1.x, r1.x, r1.y
mad r1.z, r1.x, c7.x, -c7.y
mad r2.y, r1.z, c4.y, r2.y
m4x4 oPos, r2, c0
; the normal in world space, for the light
m3x3 r3.xyz, v1, c10
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w
dp3 r4.x, r3, c8
max r4.x, r4.x, -r4.x
mad r4.x, r4.x, c14.y, c14.x
; the rim: 1 - |n . v| squared, in object space
mov r5, v1
add r6.xyz, c6, -v0
dp3 r6.w, r6, r6
rsq r6.w, r6.w
mul r6.xyz, r6, r6.w
dp3 r6.x, r5, r6
max r6.x, r6.x, -r6.x
add r6.x, c7.y, -r6.x
mul r6.x, r6.x, r6.x
mul r6.x, r6.x, c14.w
mad r4.x, r6.x, c4.w, r4.x
; the crests glow a little
mad r4.x, r1.x, c14.z, r4.x
mul oD0, c5, r4.x
mad oT0.xy, v3, c9.xy, c9.zw
