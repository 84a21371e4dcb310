#include "app/dispatch/command.hpp"

namespace velmar::app {

Answer answer_json(const nlohmann::json& value) {
  try {
    return JsonText{value.dump()};
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));  // such as text that is not UTF-8
  }
}

Answer answer_null() { return JsonText{"null"}; }

}  // namespace velmar::app
