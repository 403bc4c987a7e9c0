/*
 * Resolves a requested face to a font file. A process-wide table of pins, keyed by lower-cased
 * name, is consulted first; without a pin, fontconfig picks the closest scalable match for family,
 * weight and slant. The output is written only on success.
 */
#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace platform::text {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::map<std::string, std::string>& pins() {
  static std::map<std::string, std::string> table;
  return table;
}

}  // namespace

void pin_font(const std::string& face_name, const std::string& file_path) { pins()[lower(face_name)] = file_path; }

void clear_font_pins() { pins().clear(); }

bool find_font_file(const FontRequest& request, FontFile* out) {
  auto pinned = pins().find(lower(request.face_name));
  if (pinned != pins().end()) {
    *out = FontFile{pinned->second, 0};
    return true;
  }
  // Reached only without a pin, so pinned faces need no fontconfig. The static keeps the first
  // result, and a failure is not retried.
  static const bool initialised = FcInit() == FcTrue;
  if (!initialised) return false;

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!request.face_name.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face_name.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede the match: they fill in what the request leaves open, such as
  // a missing family.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  bool found = false;
  FcChar8* file = nullptr;
  // The string belongs to the match pattern, so it is copied out before that is destroyed.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    *out = FontFile{reinterpret_cast<const char*>(file), index};
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace platform::text
