/*
 * Serves the page's files from the compressed table. A request is first resolved to a stored file,
 * then decompressed, and an HTML file finally has its nonces filled in and its policy written.
 * Body and policy are made together in that last step because the browser accepts a nonce only
 * when both carry the same value. The table and the base policy stay unchanged between requests.
 */
#include "app/assets/embedded_assets.hpp"

#include <brotli/decode.h>
#include <sodium.h>

#include <array>
#include <cstdlib>

namespace velmar::app {
namespace {

constexpr std::string_view html_type = "text/html";

std::optional<std::string> decompress(std::string_view stored) {
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 1 << 16> buffer{};
  auto* next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
  std::size_t available_in = stored.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The first call already offers the whole input, and each round empties the 64 KiB buffer into
  // the result. If the decoder asks for more input, the stored data is cut short; the loop ends
  // and the file counts as unreadable.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search goes on behind the inserted value, so a value that contained the placeholder could
  // not cause an endless loop.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string random_nonce() {
  if (sodium_init() < 0) std::abort();  // no random source: nothing safe to hand out
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 16 bytes become 24 base64 characters, and the length macro adds one for the terminating null
  // that the string constructor below relies on.
  std::array<char, sodium_base64_ENCODED_LEN(16, sodium_base64_VARIANT_ORIGINAL)> text{};
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  return std::string(text.data());
}

const EmbeddedFile* EmbeddedAssets::lookup(std::string_view path) const {
  for (const auto& file : table_.files)
    if (file.path == path) return &file;
  return nullptr;
}

const EmbeddedFile* EmbeddedAssets::resolve(std::string_view request_path) const {
  std::string path(request_path);
  // Only one slash goes: "/about/" becomes "/about", and "//" becomes "/", which is the host
  // document.
  if (path.ends_with('/')) path.pop_back();
  if (path.empty() || path == "/") return lookup(host_document_path);
  if (!path.starts_with('/')) path.insert(0, "/");
  // The first hit wins. "/docs" tries "/docs", then "/docs.html", then "/docs/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
    if (const auto* file = lookup(candidate)) return file;
  return lookup(host_document_path);
}

std::optional<Asset> EmbeddedAssets::find(std::string_view path) const {
  const EmbeddedFile* file = resolve(path);
  if (file == nullptr) return std::nullopt;
  auto body = decompress(file->brotli);
  if (!body) return std::nullopt;
  Asset asset{std::string(file->content_type), std::move(*body), {}};
  if (file->content_type == html_type) secure_document(*file, asset);
  return asset;
}

void EmbeddedAssets::secure_document(const EmbeddedFile& file, Asset& asset) const {
  // Works on a copy, because sources added to the member would pile up from one page load to the
  // next.
  ContentSecurityPolicy policy = policy_;
  // Each page load gets its own nonces; a directive the policy lacks gets none.
  for (auto [directive, placeholder] : {std::pair{"script-src", script_nonce_placeholder},
                                        std::pair{"style-src", style_nonce_placeholder}}) {
    if (!policy.has(directive)) continue;
    std::string nonce = nonce_();
    // All placeholders of one kind get the same nonce, as the policy names one for each directive.
    replace_all(asset.body, placeholder, nonce);
    policy.add_source(directive, "'nonce-" + nonce + "'");
  }
  if (!table_.script_hash.empty()) policy.add_source("script-src", std::string(table_.script_hash));
  for (auto hash : file.inline_script_hashes) policy.add_source("script-src", std::string(hash));
  asset.content_security_policy = policy.text();
}

std::optional<std::string> EmbeddedAssets::file(std::string_view path) const {
  const EmbeddedFile* found = lookup(path);
  return found == nullptr ? std::nullopt : decompress(found->brotli);
}

std::optional<std::string_view> EmbeddedAssets::path_starting_with(std::string_view prefix) const {
  for (const auto& file : table_.files)
    if (file.path.starts_with(prefix)) return file.path;
  return std::nullopt;
}

}  // namespace velmar::app
