#pragma once
// The model of a node kind and its JSON form: ports, unit rules, parameters, documentation,
// preview and body (one primitive operation or a composition of steps).
//   Definition d = primitive_definition("official.add@1", ...);
//   nlohmann::json j = d.to_value();   // keys in byte order
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/primitive.hpp"
#include "composition/unit.hpp"

namespace velmar::composition {

// Parameter values by param id, in byte order of the ids.
using ParamValues = std::map<std::string, nlohmann::json, std::less<>>;

class UnitRule {
 public:
  enum class Kind : std::uint8_t { variable, price, exact };

  // Every port naming the same variable takes one unit, never signal.
  [[nodiscard]] static UnitRule variable(std::string name) { return UnitRule(Kind::variable, std::move(name), {}); }
  // Any price unit.
  [[nodiscard]] static UnitRule price() { return UnitRule(Kind::price, {}, {}); }
  // Exactly the given unit.
  [[nodiscard]] static UnitRule exact(Unit unit) { return UnitRule(Kind::exact, {}, std::move(unit)); }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The variable name of a variable rule.
  [[nodiscard]] const std::string& variable_name() const { return variable_; }
  // The unit of an exact rule.
  [[nodiscard]] const Unit& unit() const { return unit_; }

  [[nodiscard]] nlohmann::json to_value() const;

  friend bool operator==(const UnitRule&, const UnitRule&) = default;

 private:
  UnitRule(Kind kind, std::string variable, std::optional<Unit> unit)
      : kind_(kind), variable_(std::move(variable)), unit_(unit.value_or(Unit::ratio())) {}
  Kind kind_;
  std::string variable_;
  Unit unit_;
};

struct PortContract {
  std::string id;
  Shape shape = Shape::series;
  UnitRule unit = UnitRule::variable("U");
  // Ports naming the same variable carry identical alignments.
  std::string alignment;
  bool nullable = false;
  bool finite = false;
  bool optional = false;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const PortContract&, const PortContract&) = default;
};

struct NumberParam {
  double default_value = 0;
  double min = 0;
  double max = 0;
  double step = 1;
  friend bool operator==(const NumberParam&, const NumberParam&) = default;
};

struct ChoiceOption {
  std::string value;
  std::string label;
  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

struct ChoiceParam {
  // The value of one option.
  std::string default_value;
  std::vector<ChoiceOption> options;
  friend bool operator==(const ChoiceParam&, const ChoiceParam&) = default;
};

struct ParamSpec {
  std::string id;
  std::string label;
  std::variant<NumberParam, ChoiceParam> kind;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const ParamSpec&, const ParamSpec&) = default;
};

struct Documentation {
  std::string formula;
  std::string warmup;
  std::string missing;
  std::string example;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Documentation&, const Documentation&) = default;
};

struct PreviewSpec {
  std::string kind = "series";
  // Fixed lower and upper bound of the axis; absent when the axis follows the data.
  std::optional<std::pair<double, double>> bounds;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const PreviewSpec&, const PreviewSpec&) = default;
};

// Where a step input comes from: an input port of the enclosing definition, or another step.
struct Source {
  enum class From : std::uint8_t { input, step };
  From from = From::input;
  std::string id;

  [[nodiscard]] static Source input(std::string id) { return {From::input, std::move(id)}; }
  [[nodiscard]] static Source step(std::string id) { return {From::step, std::move(id)}; }

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Source&, const Source&) = default;
};

// Where a step parameter gets its value: a literal, or a parameter of the enclosing definition.
class Binding {
 public:
  enum class From : std::uint8_t { literal, parameter };

  [[nodiscard]] static Binding literal(nlohmann::json value) { return Binding(From::literal, std::move(value)); }
  [[nodiscard]] static Binding parameter(std::string id) { return Binding(From::parameter, std::move(id)); }

  [[nodiscard]] From from() const { return from_; }
  // The literal value, or the enclosing parameter's id as a JSON text.
  [[nodiscard]] const nlohmann::json& value() const { return value_; }
  [[nodiscard]] const std::string& parameter_id() const { return value_.get_ref<const std::string&>(); }

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Binding&, const Binding&) = default;

 private:
  Binding(From from, nlohmann::json value) : from_(from), value_(std::move(value)) {}
  From from_;
  nlohmann::json value_;
};

// One node inside a composite body.
struct Step {
  std::string id;
  std::string definition;
  std::map<std::string, Source, std::less<>> inputs;
  std::map<std::string, Binding, std::less<>> params;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Step&, const Step&) = default;
};

struct Composition {
  std::vector<Step> steps;
  // The id of the step whose output is the kind's output.
  std::string output;
  friend bool operator==(const Composition&, const Composition&) = default;
};

struct Body {
  // An empty composition until set.
  std::variant<Composition, Primitive> content;

  [[nodiscard]] const Primitive* primitive() const { return std::get_if<Primitive>(&content); }
  [[nodiscard]] const Composition* composition() const { return std::get_if<Composition>(&content); }

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Body&, const Body&) = default;
};

enum class Lifecycle : std::uint8_t { stable };

struct Definition {
  std::optional<PreviewSpec> preview;
  std::string kind;
  std::string label;
  std::string category;
  std::string summary;
  std::vector<PortContract> inputs;
  PortContract output;
  std::vector<ParamSpec> params;
  Body body;
  Documentation docs;
  Lifecycle lifecycle = Lifecycle::stable;
  std::optional<std::string> group;

  [[nodiscard]] nlohmann::json to_value() const;
  friend bool operator==(const Definition&, const Definition&) = default;
};

}  // namespace velmar::composition
