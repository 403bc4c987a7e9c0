/*
 * Turns tokenised source lines into texture generator descriptions, appended to the ProductionDesc
 * the caller passes in. TexGenSource::line dispatches on the first word and the token count, maps
 * names to codes through the tables below and checks field counts against the g_texgen descriptor
 * tables. Between calls the only state is lists_, a stack of pointers into the op vectors of that
 * same description, so order matters: a texgen, then a layer, then ops, with shapes and filters
 * after the op they belong to.
 */
#include "tools/packwriter/texgen_source.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "texgen/texgen.h"
#include "tools/packwriter/production_source.h"

namespace packwriter {
namespace {

using Error = std::runtime_error;

// Holds group as well, so that an op line naming it is found here and then refused with a message
// of its own.
const std::map<std::string, uint32_t> kOps = {
    {"glow", TEXGEN_OP_GLOW},   {"noise", TEXGEN_OP_NOISE},       {"shapes", TEXGEN_OP_SHAPES},
    {"dots", TEXGEN_OP_DOTS},   {"text", TEXGEN_OP_TEXT},         {"empty", TEXGEN_OP_EMPTY},
    {"gradient", TEXGEN_OP_GRADIENT}, {"two_colour", TEXGEN_OP_TWO_COLOUR}, {"group", TEXGEN_OP_GROUP},
    {"solid", TEXGEN_OP_SOLID}, {"cells", TEXGEN_OP_CELLS},       {"copy", TEXGEN_OP_COPY},
};
const std::map<std::string, uint32_t> kShapes = {
    {"dot", SHAPE_DOT}, {"rectangle", SHAPE_RECTANGLE}, {"segment", SHAPE_SEGMENT},
    {"ring", SHAPE_RING}, {"capsule", SHAPE_CAPSULE},
};
const std::map<std::string, uint32_t> kFilters = {
    {"blur", FILTER_BLUR},   {"displace", FILTER_DISPLACE}, {"power", FILTER_POWER},        {"scale", FILTER_SCALE},
    {"bump", FILTER_BUMP},   {"edge_band", FILTER_EDGE_BAND}, {"threshold", FILTER_THRESHOLD},
};
const std::map<std::string, uint32_t> kModes = {
    {"replace", BLEND_REPLACE}, {"alpha", BLEND_ALPHA}, {"add", BLEND_ADD}, {"subtract", BLEND_SUBTRACT},
};
const std::map<std::string, uint32_t> kFormats = {{"grey", BITMAP_GREY}, {"rgba", BITMAP_RGBA}};

uint32_t named(const std::map<std::string, uint32_t>& names, const std::string& t, const char* what) {
  auto it = names.find(t);
  if (it == names.end()) throw Error(std::string("unknown ") + what + " " + t);
  return it->second;
}

// Base 0 lets strtoll take decimal, 0x hex and leading-zero octal, so 0x10 is 16 and 010 is 8. A
// value too large for long long comes back as the maximum and fails the 32-bit limit.
uint32_t number(const std::string& t) {
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (t.empty() || *end || v < 0 || v > 0xFFFFFFFFLL) throw Error("not a number: " + t);
  return static_cast<uint32_t>(v);
}

// Fields separated by |: a text in double quotes, or numbers as parse_fields reads them.
std::vector<Value> fields(const std::string& body) {
  std::vector<Value> out;
  if (body.find_first_not_of(" \t") == std::string::npos) return out;
  std::istringstream in(body);
  std::string field;
  // The split happens before quotes are looked at, so a text cannot contain the separator.
  while (std::getline(in, field, '|')) {
    const size_t open = field.find('"');
    if (open == std::string::npos) {
      std::vector<Value> v = parse_fields(field);
      if (v.size() != 1) throw Error("an empty field");
      out.push_back(v[0]);
      continue;
    }
    // The last quote closes the text, so quotes in between are kept. A lone quote makes close
    // equal to open and is refused.
    const size_t close = field.rfind('"');
    if (close == open || field.find_first_not_of(" \t", close + 1) != std::string::npos ||
        field.find_first_not_of(" \t") != open) {
      throw Error("a text field is one string in double quotes");
    }
    out.push_back(text(field.substr(open + 1, close - open - 1)));
  }
  return out;
}

void expect_count(const std::vector<Value>& v, size_t count, const std::string& what) {
  if (v.size() != count) {
    throw Error(what + " takes " + std::to_string(count) + " fields, not " + std::to_string(v.size()));
  }
}

}  // namespace

bool TexGenSource::line(const std::vector<std::string>& t, const std::string& body, ProductionDesc& p) {
  const std::string& what = t[0];
  if (what == "texgen" && (t.size() == 4 || t.size() == 6 || t.size() == 8)) {
    // Checked before lists_ is cleared, since clearing would hide a group left open.
    finish();
    TexGenDesc g;
    g.width = number(t[1]);
    g.height = number(t[2]);
    g.output_layer = number(t[3]);
    // The accepted sizes 4, 6 and 8 leave whole name and layer pairs from here on, so t[i + 1]
    // exists.
    for (size_t i = 4; i < t.size(); i += 2) {
      if (t[i] == "alpha") {
        g.alpha_layer = number(t[i + 1]);
      } else if (t[i] == "detail") {
        g.detail_layer = number(t[i + 1]);
      } else {
        throw Error("a texgen takes alpha and detail layers, not " + t[i]);
      }
    }
    p.texgens.push_back(std::move(g));
    lists_.clear();
  } else if (what == "layer" && t.size() == 2) {
    finish();
    if (p.texgens.empty()) throw Error("a layer before any texgen");
    p.texgens.back().layers.push_back(TexGenLayerDesc{named(kFormats, t[1], "layer format"), {}});
    lists_ = {&p.texgens.back().layers.back().ops};
  } else if ((what == "op" && t.size() == 4) || (what == "group" && t.size() == 3)) {
    if (lists_.empty()) throw Error("an op before any layer");
    const bool group = what == "group";
    const uint32_t type = group ? TEXGEN_OP_GROUP : named(kOps, t[1], "op type");
    if (type == TEXGEN_OP_GROUP && !group) throw Error("a group opens with its own line");
    TexGenOpDesc op = texgen_op(type, named(kModes, t[group ? 1 : 2], "blend mode"), number(t[group ? 2 : 3]));
    if (type != TEXGEN_OP_SHAPES && type != TEXGEN_OP_GROUP) {
      op.params = fields(body);
      expect_count(op.params, g_texgen_op_fields[type].fields.count, "op " + t[1]);
    }
    lists_.back()->push_back(std::move(op));
    // The address is taken once the op is in its list. It stays valid while the group is open,
    // because new ops then go to the inner list and the outer one does not grow.
    if (group) lists_.push_back(&lists_.back()->back().ops);
  } else if (what == "end" && t.size() == 1 && lists_.size() > 1) {
    // The group is now the last op of the list on top again, so a filter line after this one
    // applies to the whole group.
    lists_.pop_back();
  } else if (what == "shape" && t.size() == 2) {
    if (lists_.empty() || lists_.back()->empty() || lists_.back()->back().type != TEXGEN_OP_SHAPES) {
      throw Error("a shape outside a shapes op");
    }
    const uint32_t type = named(kShapes, t[1], "shape type");
    const FieldDescriptor& d = g_texgen_shape_fields[type].fields;
    std::vector<Value> given = fields(body), params;
    size_t next = 0;
    for (uint32_t i = 0; i < d.count; ++i) {
      // Fields of type 15 take no input and get none(), which keeps params in the descriptor's
      // order and length. With such a field in the middle of three and two values given, params
      // become first value, none, second value.
      if (d.types[i] == 15) {
        params.push_back(none());
      } else if (next < given.size()) {
        params.push_back(given[next++]);
      } else {
        throw Error("shape " + t[1] + " takes " + std::to_string(next + 1) + " or more fields");
      }
    }
    if (next != given.size()) throw Error("shape " + t[1] + " takes " + std::to_string(next) + " fields");
    lists_.back()->back().shapes.push_back(TexGenShapeDesc{type, std::move(params)});
  } else if (what == "filter" && t.size() == 2) {
    if (lists_.empty() || lists_.back()->empty()) throw Error("a filter before any op");
    const uint32_t type = named(kFilters, t[1], "filter type");
    std::vector<Value> params = fields(body);
    expect_count(params, g_texgen_filter_fields[type].fields.count, "filter " + t[1]);
    lists_.back()->back().filters.push_back(TexGenFilterDesc{type, std::move(params)});
  } else {
    // A known word with the wrong number of tokens also ends here, as does an end with no group
    // open.
    return false;
  }
  return true;
}

void TexGenSource::finish() const {
  // The first entry is the layer's own list, so anything above it is an open group. No later line
  // triggers this check for the last layer, so it takes a call after the final line.
  if (lists_.size() > 1) throw Error("a group is left open");
}

}  // namespace packwriter
