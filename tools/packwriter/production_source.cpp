/*
 * Turns the text of a production into a ProductionDesc by reading it twice. parse_production first
 * puts included files in place, which gives one flat run of lines that remember their file and
 * number. read_lines goes over them once to learn where named records stand, then again with names
 * replaced by reference numbers, and the second result is returned. Each line loses its comment
 * and has its ${...} replaced before a branch here, or the render, scene or texgen reader, takes
 * it. Those readers, the current effect list, the tempo and the last record begun carry over from
 * line to line, so the order of lines matters.
 */
#include "tools/packwriter/production_source.h"

#include "lightbake/environment.h"
#include "tools/packwriter/render_source.h"
#include "tools/packwriter/scene_source.h"
#include "tools/packwriter/source_files.h"
#include "tools/packwriter/texgen_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace packwriter {
namespace {

// std::getline yields no empty part after a final separator, so that one is added by hand: "1|2|"
// gives "1", "2" and "". An empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.push_back("");
  return parts;
}

std::vector<std::string> tokens(const std::string& s) {
  std::istringstream in(s);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Carries only the complaint. read_lines catches it, like any other std::exception, and puts the
// file and line number in front.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Hex is ruled out first because its digits may include E: 0x1E is an integer, while 1E3 is a
// float.
bool is_float(const std::string& t) {
  return t.rfind("0x", 0) != 0 && t.find_first_of(".eE") != std::string::npos;
}

float to_float(const std::string& t) {
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  // strtof stops at the first character it can't use, so "2x" leaves end on the x and is refused
  // instead of being read as 2.
  if (t.empty() || *end) throw LineError("not a number: " + t);
  return v;
}

// Takes signed and unsigned 32-bit values alike: -1 becomes 0xFFFFFFFF. Base 0 also means that a
// leading 0 selects octal, so 010 is 8. strtoll clamps what overflows a long long, and the range
// check then refuses it.
uint32_t to_uint(const std::string& t) {
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (t.empty() || *end || v < -2147483648LL || v > 0xFFFFFFFFLL) throw LineError("not an integer: " + t);
  return static_cast<uint32_t>(v);
}

// The spelling decides the bits that are stored: "1" gives the word 1, but "1.0" gives 0x3F800000.
// A float field written without a point or exponent therefore ends up with integer bits.
uint32_t to_word(const std::string& t) { return is_float(t) ? float_bits(to_float(t)) : to_uint(t); }

// Seconds, or a place in the music as barN (its first beat) or barN.B (its beat B, from 1).
float to_time(const std::string& t, float beat_seconds, uint32_t beats_per_bar) {
  if (t.rfind("bar", 0) != 0) return to_float(t);
  if (beat_seconds <= 0.0f) throw LineError("a time in bars before any tempo: " + t);
  // The first dot ends the bar number and the rest is the beat, so a beat may have a fraction:
  // bar3.2.5 is bar 3, beat 2.5.
  const size_t dot = t.find('.');
  const uint32_t bar = to_uint(t.substr(3, dot == std::string::npos ? std::string::npos : dot - 3));
  const std::string b = dot == std::string::npos ? "1" : t.substr(dot + 1);
  const float beat = to_float(b.find('.') == std::string::npos ? b + ".0" : b);
  if (bar < 1 || beat < 1.0f) throw LineError("bars and beats count from 1: " + t);
  // At 120 beats a minute and 4 beats a bar, beat_seconds is 0.5 and bar3.2 gives (2 * 4 + 2 - 1)
  // * 0.5 = 4.5 seconds. Time is counted from bar 1 at the current tempo, whatever tempo applied
  // earlier.
  return (static_cast<float>((bar - 1) * beats_per_bar) + beat - 1.0f) * beat_seconds;
}

// ${NAME} from the variables, then the record names; without the names (the first
// reading), a name not yet known reads as 0.
std::string substitute(std::string line, const std::map<std::string, std::string>& vars,
                       const std::map<std::string, std::string>* names, bool* unresolved) {
  size_t at;
  // The search restarts at the front after each replacement, so a ${...} inside a substituted
  // value is expanded too.
  while ((at = line.find("${")) != std::string::npos) {
    size_t close = line.find('}', at);
    if (close == std::string::npos) throw LineError("unclosed ${");
    std::string name = line.substr(at + 2, close - at - 2);
    std::string value = "0";
    if (auto it = vars.find(name); it != vars.end()) {
      value = it->second;
    } else if (names) {
      auto named = names->find(name);
      if (named == names->end()) throw LineError("unknown variable " + name);
      value = named->second;
    } else {
      *unresolved = true;
    }
    line.replace(at, close - at + 1, value);
  }
  return line;
}

}  // namespace

// A blank body has no fields, but a blank field between two bars still counts, as a Value without
// words: "1 | | 2.0" gives three fields. Callers rely on this when they check the number of
// fields.
std::vector<Value> parse_fields(const std::string& body) {
  std::vector<Value> fields;
  if (body.find_first_not_of(" \t") == std::string::npos) return fields;
  for (const std::string& field : split(body, '|')) {
    Value v;
    for (const std::string& w : tokens(field)) v.words.push_back(to_word(w));
    fields.push_back(v);
  }
  return fields;
}

namespace {

// Where a named record stands, resolved to its reference number once every record is known.
constexpr size_t MAIN_TIMELINE = SIZE_MAX;

// Kind doubles as the index into RecordCounts, so None has to stay first, where added_record skips
// it, and Count last, where it gives the array's size.
struct RecordPlace {
  enum class Kind { None, RenderTarget, TexGen, StoredTexture, VertexShader, PixelShader, Material, Surface,
                    Environment, Scene, Object, List, Effect, Count };
  Kind kind = Kind::None;
  size_t index = 0;    // within its kind (objects: within all scenes; effects: within their list)
  size_t list = 0;     // effects: their list, or MAIN_TIMELINE
  bool generator = false;  // a generated texture's 0-based generator number, not its table entry
};

// How many records of each kind there are: a line that adds one begins that record.
using RecordCounts = std::array<size_t, static_cast<size_t>(RecordPlace::Kind::Count)>;

// Meshes, modifiers, submeshes, tracks and modulators have no count here, so a name line after one
// of them still goes to the record begun before it.
RecordCounts count_records(const ProductionDesc& p) {
  RecordCounts c{};
  using K = RecordPlace::Kind;
  auto at = [&c](K k) -> size_t& { return c[static_cast<size_t>(k)]; };
  at(K::RenderTarget) = p.render_targets.size();
  at(K::TexGen) = p.texgens.size();
  at(K::StoredTexture) = p.stored_textures.size();
  at(K::VertexShader) = p.vertex_shaders.size();
  at(K::PixelShader) = p.pixel_shaders.size();
  at(K::Material) = p.materials.size();
  at(K::Surface) = p.surfaces.size();
  at(K::Environment) = p.environments.size();
  at(K::Scene) = p.scenes.size();
  // Objects are numbered through all scenes: with 4 in the first scene, the second scene's first
  // object has index 4 and reference number 5.
  for (const SceneDesc& s : p.scenes) at(K::Object) += s.objects.size();
  at(K::List) = p.effect_lists.size();
  return c;  // effects are placed where they are read: their number depends on their list
}

// The record a line began, found by the count that grew.
RecordPlace added_record(const RecordCounts& before, const ProductionDesc& p) {
  const RecordCounts now = count_records(p);
  for (size_t k = 1; k < now.size(); ++k) {
    if (now[k] > before[k]) return {static_cast<RecordPlace::Kind>(k), now[k] - 1};
  }
  return {};
}

// The number a reference to the record gives, as its field reader takes it.
uint32_t reference_number(const RecordPlace& r, const ProductionDesc& p) {
  using K = RecordPlace::Kind;
  // Textures share one numbering: render targets, then generated textures, then stored ones. With
  // 2 targets and 3 generated textures, the first stored texture is 2 + 3 + 0 + 1 = 6. A record
  // added later can shift these numbers, so p must be a completely read production.
  const size_t targets = p.render_targets.size(), generated = p.texgens.size();
  size_t n = 0;
  switch (r.kind) {
    case K::RenderTarget: n = r.index + 1; break;
    case K::TexGen: n = r.generator ? r.index : targets + r.index + 1; break;
    case K::StoredTexture: n = targets + generated + r.index + 1; break;
    case K::Environment: n = r.index; break;
    case K::Effect:
      n = r.index + 1;
      // Effects of the lists are numbered before those of the main timeline. MAIN_TIMELINE is
      // larger than any list index, so for a main effect the loop adds up every list: after lists
      // of 2 and 3 effects, the first main effect is 1 + 2 + 3 = 6.
      for (size_t l = 0; l < p.effect_lists.size() && l < r.list; ++l) n += p.effect_lists[l].size();
      break;
    case K::None: break;
    default: n = r.index + 1; break;  // shaders, materials, surfaces, scenes, objects, lists: 1-based
  }
  return static_cast<uint32_t>(n);
}

// One line of the source with where it came from.
struct SourceLine {
  std::string origin;
  int number;
  std::string text;
};

// The source with its includes in place: "include FILE" reads FILE from the including file's folder.
void expand(const std::string& source, const std::string& origin, const std::string& folder,
            std::vector<std::string>& open, std::vector<SourceLine>& out) {
  std::istringstream in(source);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut only to recognise an include; the stored line keeps it. This runs before
    // any substitution or block handling, so ${...} in an include's path is not replaced, and an
    // include line inside a shader's assembly is expanded as well.
    std::vector<std::string> t = tokens(line.substr(0, line.find('#')));
    if (t.empty() || t[0] != "include") {
      out.push_back({origin, number, line});
      continue;
    }
    const std::string where = (origin.empty() ? "" : origin + " ") + "line " + std::to_string(number) + ": ";
    if (t.size() != 2) throw std::runtime_error(where + "include takes one file");
    const std::string path = path_in_folder(folder, t[1]);
    if (std::find(open.begin(), open.end(), path) != open.end())
      throw std::runtime_error(where + path + " includes itself");
    std::vector<uint8_t> bytes;
    try {
      bytes = read_source_file(path);
    } catch (const std::exception& error) {
      throw std::runtime_error(where + error.what());
    }
    const std::string text(bytes.begin(), bytes.end());
    // open holds just the chain of files being expanded now. Popping the path afterwards lets the
    // same file be included again further on, while a file that reaches itself through others is
    // still refused.
    open.push_back(path);
    expand(text, path, folder_of(path), open, out);
    open.pop_back();
  }
}

// One reading of the lines. The first reading (names unknown) learns where every named
// record stands; a name not yet known reads as 0 there. The second reads with every name.
ProductionDesc read_lines(const std::vector<SourceLine>& lines, const std::map<std::string, std::string>& given,
                          const std::map<std::string, std::string>* names,
                          std::map<std::string, RecordPlace>* places) {
  ProductionDesc p;
  std::map<std::string, std::string> variables = given;
  float beat_seconds = 0.0f;
  uint32_t beats_per_bar = 4;
  // Points at the list that takes the next effects, tracks and modulators: the main timeline until
  // a list line moves it.
  std::vector<EffectDesc>* effects = &p.main_timeline;
  RenderSource render;
  SceneSource scenes;
  TexGenSource texgens;
  RecordPlace last;
  std::set<std::string> lets;
  for (const SourceLine& source_line : lines) {
    bool unresolved = false;
    try {
      std::string line = source_line.text.substr(0, source_line.text.find('#'));
      // Replacement comes before the line is split, so a value may supply several words, or even a
      // colon or field bars. Assembly lines inside a shader go through it too.
      line = substitute(line, variables, names, &unresolved);
      const RecordCounts before = count_records(p);
      if (render.takes_raw_lines()) {
        render.raw_line(line, p);  // a shader is added at its end
        if (RecordPlace added = added_record(before, p); added.kind != RecordPlace::Kind::None) last = added;
        continue;
      }
      // Only the first colon separates head from body; later ones stay in the body.
      std::string head = line.substr(0, line.find(':'));
      std::string body = line.find(':') == std::string::npos ? "" : line.substr(line.find(':') + 1);
      std::vector<std::string> t = tokens(head);
      if (t.empty()) continue;
      const std::string& what = t[0];
      // An open material takes the line before any other branch can, so let, name and the like are
      // not available until its end.
      if (render.in_material()) {
        render.line(t, body, folder_of(source_line.origin), p);
      } else if (what == "step" && t.size() == 2) {
        p.explicit_step = true;
        p.progress_step = to_float(t[1]);
      } else if (what == "let" && t.size() >= 3 && body.empty()) {
        // Any ${...} in the value has already been replaced, so a let keeps what a variable held
        // at this point, even if that variable changes later.
        std::string value = t[2];
        for (size_t i = 3; i < t.size(); ++i) value += " " + t[i];
        variables[t[1]] = value;
        lets.insert(t[1]);
      } else if (what == "name" && (t.size() == 2 || (t.size() == 3 && t[2] == "generator")) && body.empty()) {
        // Names are recorded and checked for duplicates in the first reading only. The second
        // passes no places, and the line is then accepted without effect.
        if (places) {
          if (last.kind == RecordPlace::Kind::None) throw LineError("a name before any record");
          if (t.size() == 3 && last.kind != RecordPlace::Kind::TexGen)
            throw LineError("only a generated texture has a generator number");
          if (places->count(t[1]) || lets.count(t[1]) || given.count(t[1])) throw LineError(t[1] + " is named twice");
          RecordPlace named = last;
          named.generator = t.size() == 3;
          (*places)[t[1]] = named;
        }
      } else if (what == "tempo" && t.size() == 3) {
        beat_seconds = 60.0f / to_float(t[1]);
        beats_per_bar = to_uint(t[2]);
      } else if (what == "music" && t.size() == 2) {
        // The path is passed on as written, without being joined to the folder of the file that
        // holds the line.
        p.music.push_back(MusicDesc{0, read_source_file(t[1])});
      } else if (what == "placeholders" && t.size() == 2) {
        p.placeholders = to_uint(t[1]);
      } else if (what == "list" && t.size() == 1) {
        // Growing effect_lists can move its elements, so the pointer is taken anew right after.
        p.effect_lists.emplace_back();
        effects = &p.effect_lists.back();
      } else if (what == "main" && t.size() == 1) {
        effects = &p.main_timeline;
      } else if (what == "effect" && (t.size() == 4 || (t.size() == 6 && t[4] == "parent"))) {
        EffectDesc e;
        e.type = to_uint(t[1]);
        e.start = to_time(t[2], beat_seconds, beats_per_bar);
        e.end = to_time(t[3], beat_seconds, beats_per_bar);
        if (t.size() == 6) e.parent = to_uint(t[5]);
        if (!body.empty()) e.params = parse_fields(body);
        effects->push_back(std::move(e));
        // Set by hand because count_records leaves effects out. If the current list is not the
        // main timeline it is the newest one, hence size() - 1.
        last = {RecordPlace::Kind::Effect, effects->size() - 1,
                effects == &p.main_timeline ? MAIN_TIMELINE : p.effect_lists.size() - 1};
      } else if (what == "track" && t.size() == 4) {
        if (effects->empty()) throw LineError("a track before any effect");
        CurveDesc c;
        c.dimension = to_uint(t[1]);
        c.after_end_mode = to_uint(t[2]);
        c.target_offset = to_uint(t[3]);
        for (const std::string& key : split(body, ';')) {
          std::vector<std::string> k = tokens(key);
          // With 3 channels a key has 8 words. Its time goes through to_float, so barN is not
          // accepted here. An empty part, as after a final semicolon, has no words and is refused.
          if (k.size() != 5 + c.dimension) throw LineError("a key takes time, type, t, c, b and one value per channel");
          CurveKeyDesc desc{to_float(k[0]), to_uint(k[1]), to_float(k[2]), to_float(k[3]), to_float(k[4]), {}};
          for (size_t i = 5; i < k.size(); ++i) desc.values.push_back(to_float(k[i]));
          c.keys.push_back(desc);
        }
        effects->back().tracks.push_back(std::move(c));
      } else if (what == "modulator" && t.size() == 7) {
        if (effects->empty()) throw LineError("a modulator before any effect");
        effects->back().modulators.push_back(ModulatorDesc{to_uint(t[1]), to_uint(t[2]), to_float(t[3]),
                                                           to_float(t[4]), to_uint(t[5]), to_uint(t[6])});
      } else if (what == "environment" && t.size() == 1) {
        std::vector<Value> fields = parse_fields(body);
        if (fields.size() != ENVIRONMENT_FIELDS.count) throw LineError("an environment takes 13 fields");
        p.environments.push_back(std::move(fields));
      } else if (!render.line(t, body, folder_of(source_line.origin), p) && !scenes.line(t, body, p) &&
                 !texgens.line(t, body, p)) {
        throw LineError("unknown line");
      }
      // Compares with the counts taken before the line, which spares the readers from reporting
      // what they added. A material counts from its opening line, an inline shader from its end.
      if (RecordPlace added = added_record(before, p); added.kind != RecordPlace::Kind::None) last = added;
    } catch (const std::exception& error) {
      // The 0 put in for an unknown name can make a sound line fail: bar${N} turns into bar0,
      // which to_time rejects. With names given, unresolved stays false and every error is
      // reported.
      if (unresolved) continue;  // the second reading, with every name, tells what is wrong
      const std::string origin = source_line.origin.empty() ? "" : source_line.origin + " ";
      throw std::runtime_error(origin + "line " + std::to_string(source_line.number) + ": " + error.what());
    }
  }
  try {
    render.finish();
    texgens.finish();
  } catch (const std::exception& error) {
    throw std::runtime_error("end of source: " + std::string(error.what()));
  }
  return p;
}

}  // namespace

ProductionDesc parse_production(const std::string& source, const std::map<std::string, std::string>& given,
                                const std::string& origin) {
  std::vector<SourceLine> lines;
  std::vector<std::string> open;
  // The source itself starts the chain, so a file it includes can't include it back.
  if (!origin.empty()) open.push_back(origin);
  expand(source, origin, folder_of(origin), open, lines);
  std::map<std::string, RecordPlace> places;
  const ProductionDesc first = read_lines(lines, given, nullptr, &places);
  std::map<std::string, std::string> names;
  // Numbers are worked out after the whole first reading, since a texture's or effect's number
  // depends on the totals of other kinds or lists. They become text because substitute pastes them
  // into lines.
  for (const auto& [name, place] : places) names[name] = std::to_string(reference_number(place, first));
  return read_lines(lines, given, &names, nullptr);
}

}  // namespace packwriter
