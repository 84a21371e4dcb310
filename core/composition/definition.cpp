/*
 * Converts the definition model to JSON, in one direction. Definition::to_value gathers the values
 * of its nested parts, and the variant types go through a visitor with one overload per
 * alternative. The JSON object type sorts its keys, so the order in which fields are written here
 * does not reach the output.
 */
#include "composition/definition.hpp"

namespace velmar::composition {

namespace {

// Starting from an explicit array makes an empty vector come out as [] and not as null.
template <class T>
nlohmann::json array_of(const std::vector<T>& items) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& item : items) out.push_back(item.to_value());
  return out;
}

// An empty map likewise becomes {}, so a step without parameters still has an object there.
template <class Map>
nlohmann::json object_of(const Map& items) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, item] : items) out[key] = item.to_value();
  return out;
}

// Writes into the object that already holds id and label, so the kind's fields sit beside them and
// not in a nested object. The reference must outlive the visit.
struct ParamKindWriter {
  nlohmann::json& out;
  void operator()(const NumberParam& p) const {
    out["type"] = "number";
    out["default"] = p.default_value;
    out["min"] = p.min;
    out["max"] = p.max;
    out["step"] = p.step;
  }
  void operator()(const ChoiceParam& p) const {
    out["type"] = "choice";
    out["default"] = p.default_value;
    nlohmann::json options = nlohmann::json::array();
    // An option is a pair in value, label order, such as ["gt", "Greater than (>)"].
    for (const auto& o : p.options) options.push_back(nlohmann::json::array({o.value, o.label}));
    out["options"] = std::move(options);
  }
};

// The "type" text tells a reader which other keys to expect. A body that was not set is written as
// a composition with no steps.
struct BodyWriter {
  nlohmann::json operator()(const Primitive& p) const { return {{"type", "primitive"}, {"operation", p.to_value()}}; }
  nlohmann::json operator()(const Composition& c) const {
    return {{"type", "composition"}, {"steps", array_of(c.steps)}, {"output", c.output}};
  }
};

}  // namespace

// A price rule has no value key. For rules other than exact, unit_ merely holds the ratio fallback
// from the constructor, so it must not be written out.
nlohmann::json UnitRule::to_value() const {
  switch (kind_) {
    case Kind::variable:
      return {{"rule", "variable"}, {"value", variable_}};
    case Kind::price:
      return {{"rule", "price"}};
    case Kind::exact:
      return {{"rule", "exact"}, {"value", unit_.to_value()}};
  }
  return nullptr;
}

nlohmann::json PortContract::to_value() const {
  return {{"id", id},
          {"shape", shape_to_value(shape)},
          {"unit", unit.to_value()},
          {"alignment", alignment},
          {"nullable", nullable},
          {"finite", finite},
          {"optional", optional}};
}

nlohmann::json ParamSpec::to_value() const {
  nlohmann::json out = {{"id", id}, {"label", label}};
  std::visit(ParamKindWriter{out}, kind);
  return out;
}

nlohmann::json Documentation::to_value() const {
  return {{"formula", formula}, {"warmup", warmup}, {"missing", missing}, {"example", example}};
}

// The bounds key is present even without bounds, as null.
nlohmann::json PreviewSpec::to_value() const {
  nlohmann::json out = {{"kind", kind}, {"bounds", nullptr}};
  if (bounds) out["bounds"] = nlohmann::json::array({bounds->first, bounds->second});
  return out;
}

nlohmann::json Source::to_value() const { return {{"from", from == From::input ? "input" : "step"}, {"id", id}}; }

// A parameter binding stores its id as JSON text, so "from" is needed to tell the parameter
// "level" from the literal text "level".
nlohmann::json Binding::to_value() const {
  return {{"from", from_ == From::literal ? "literal" : "parameter"}, {"value", value_}};
}

nlohmann::json Step::to_value() const {
  return {{"id", id}, {"definition", definition}, {"inputs", object_of(inputs)}, {"params", object_of(params)}};
}

nlohmann::json Body::to_value() const { return std::visit(BodyWriter{}, content); }

// Lifecycle has a single enumerator, hence the fixed text; a second one would need a mapping here.
nlohmann::json Definition::to_value() const {
  nlohmann::json out = {
      {"preview", preview ? preview->to_value() : nlohmann::json(nullptr)},
      {"kind", kind},
      {"label", label},
      {"category", category},
      {"summary", summary},
      {"inputs", array_of(inputs)},
      {"output", output.to_value()},
      {"params", array_of(params)},
      {"body", body.to_value()},
      {"docs", docs.to_value()},
      {"lifecycle", "stable"},
  };
  // An absent group leaves the key out, whereas an absent preview is written as null.
  if (group) out["group"] = *group;
  return out;
}

}  // namespace velmar::composition
