#include "app/dispatch/command.hpp"

namespace velmar::app {

Answer answer_json(const nlohmann::json& value) { return JsonText{value.dump()}; }

Answer answer_null() { return JsonText{"null"}; }

Answer not_available(std::string_view name) { return std::unexpected(std::string(name) + " is not available yet."); }

}  // namespace velmar::app
