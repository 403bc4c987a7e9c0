/* The built pack inside the executable: its first byte is the size table. */
	.section .rodata
	.balign 16
	.globl qv_pack_data
	.globl qv_pack_data_end
qv_pack_data:
	.incbin QV_PACK_FILE
qv_pack_data_end:
	.section .note.GNU-stack,"",@progbits
