#include "tools/packwriter/production_source.h"

#include "lightbake/environment.h"
#include "tools/packwriter/render_source.h"
#include "tools/packwriter/scene_source.h"
#include "tools/packwriter/texgen_source.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace packwriter {
namespace {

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

struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool is_float(const std::string& t) {
  return t.rfind("0x", 0) != 0 && t.find_first_of(".eE") != std::string::npos;
}

float to_float(const std::string& t) {
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  if (t.empty() || *end) throw LineError("not a number: " + t);
  return v;
}

uint32_t to_uint(const std::string& t) {
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (t.empty() || *end || v < -2147483648LL || v > 0xFFFFFFFFLL) throw LineError("not an integer: " + t);
  return static_cast<uint32_t>(v);
}

uint32_t to_word(const std::string& t) { return is_float(t) ? float_bits(to_float(t)) : to_uint(t); }

// Seconds, or a place in the music as barN (its first beat) or barN.B (its beat B, from 1).
float to_time(const std::string& t, float beat_seconds, uint32_t beats_per_bar) {
  if (t.rfind("bar", 0) != 0) return to_float(t);
  if (beat_seconds <= 0.0f) throw LineError("a time in bars before any tempo: " + t);
  const size_t dot = t.find('.');
  const uint32_t bar = to_uint(t.substr(3, dot == std::string::npos ? std::string::npos : dot - 3));
  const std::string b = dot == std::string::npos ? "1" : t.substr(dot + 1);
  const float beat = to_float(b.find('.') == std::string::npos ? b + ".0" : b);
  if (bar < 1 || beat < 1.0f) throw LineError("bars and beats count from 1: " + t);
  return (static_cast<float>((bar - 1) * beats_per_bar) + beat - 1.0f) * beat_seconds;
}

std::string substitute(std::string line, const std::map<std::string, std::string>& vars) {
  size_t at;
  while ((at = line.find("${")) != std::string::npos) {
    size_t close = line.find('}', at);
    if (close == std::string::npos) throw LineError("unclosed ${");
    std::string name = line.substr(at + 2, close - at - 2);
    auto it = vars.find(name);
    if (it == vars.end()) throw LineError("unknown variable " + name);
    line.replace(at, close - at + 1, it->second);
  }
  return line;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LineError("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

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

ProductionDesc parse_production(const std::string& source, const std::map<std::string, std::string>& given) {
  ProductionDesc p;
  std::map<std::string, std::string> variables = given;
  float beat_seconds = 0.0f;
  uint32_t beats_per_bar = 4;
  std::vector<EffectDesc>* effects = &p.main_timeline;
  RenderSource render;
  SceneSource scenes;
  TexGenSource texgens;
  std::istringstream in(source);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    try {
      line = substitute(line.substr(0, line.find('#')), variables);
      if (render.takes_raw_lines()) {
        render.raw_line(line, p);
        continue;
      }
      std::string head = line.substr(0, line.find(':'));
      std::string body = line.find(':') == std::string::npos ? "" : line.substr(line.find(':') + 1);
      std::vector<std::string> t = tokens(head);
      if (t.empty()) continue;
      const std::string& what = t[0];
      if (render.in_material()) {
        render.line(t, body, p);
      } else if (what == "step" && t.size() == 2) {
        p.explicit_step = true;
        p.progress_step = to_float(t[1]);
      } else if (what == "let" && t.size() >= 3 && body.empty()) {
        std::string value = t[2];
        for (size_t i = 3; i < t.size(); ++i) value += " " + t[i];
        variables[t[1]] = value;
      } else if (what == "tempo" && t.size() == 3) {
        beat_seconds = 60.0f / to_float(t[1]);
        beats_per_bar = to_uint(t[2]);
      } else if (what == "music" && t.size() == 2) {
        p.music.push_back(MusicDesc{0, read_file(t[1])});
      } else if (what == "placeholders" && t.size() == 2) {
        p.placeholders = to_uint(t[1]);
      } else if (what == "list" && t.size() == 1) {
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
      } else if (what == "track" && t.size() == 4) {
        if (effects->empty()) throw LineError("a track before any effect");
        CurveDesc c;
        c.dimension = to_uint(t[1]);
        c.after_end_mode = to_uint(t[2]);
        c.target_offset = to_uint(t[3]);
        for (const std::string& key : split(body, ';')) {
          std::vector<std::string> k = tokens(key);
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
      } else if (!render.line(t, body, p) && !scenes.line(t, body, p) && !texgens.line(t, body, p)) {
        throw LineError("unknown line");
      }
    } catch (const std::exception& error) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + error.what());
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

}  // namespace packwriter
