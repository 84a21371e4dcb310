/*
 * Builds the three endpoint addresses, either from the constants or from base URLs, and derives
 * host names and the agent from them. Whether a set counts as production is decided by comparing
 * its addresses, not by a stored flag.
 */
#include "binance/endpoints.hpp"

#include "build_info.hpp"

namespace velmar::binance {
namespace {

std::string below(std::string_view base, std::string_view path, std::string_view production) {
  if (base.empty()) return std::string(production);
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

}  // namespace

Endpoints Endpoints::production() {
  return {std::string(ARCHIVE_SPOT_URL), std::string(KLINES_URL), std::string(TICKER_URL)};
}

Endpoints Endpoints::at(std::string_view api_base, std::string_view archive_base) {
  return {below(archive_base, kArchiveSpotPath, ARCHIVE_SPOT_URL), below(api_base, kKlinesPath, KLINES_URL),
          below(api_base, kTickerPath, TICKER_URL)};
}

// One replaced address is enough to make this false, and exchange_agent then permits plain http.
bool Endpoints::is_production() const { return *this == production(); }

std::string Endpoints::archive_host() const { return host_of(archive_spot_url); }
std::string Endpoints::api_host() const { return host_of(klines_url); }

std::string market_data_source(const Endpoints& endpoints) {
  return "Binance spot market data (" + endpoints.api_host() + "), for display only";
}

std::string host_of(std::string_view url) {
  // For an https URL find gives 5, so the host starts at 8; without a later delimiter the whole
  // rest is taken.
  const std::size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  return std::string(rest.substr(0, rest.find_first_of(":/?")));
}

std::unique_ptr<http::Agent> exchange_agent(const Endpoints& endpoints) {
  if (endpoints.is_production()) return http::http_agent(build_info::user_agent);
  return http::http_agent(build_info::user_agent, http::allow_plain_http);
}

}  // namespace velmar::binance
