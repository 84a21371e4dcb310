// velmar-webview-storage: puts one item into the web view's stored local storage of the window, so
// that an end-to-end test can start the window with a page setting already made.
//   velmar-webview-storage <data folder>/webview/localstorage/<origin>.localstorage velmar.ai.v1 '{"enabled":true}'
// The database must exist (the window writes it at its first start); the value, ASCII, is stored as
// UTF-16LE, as the web view stores every value. Exit code 0, or 1 after a line on standard error.
#include <cstdio>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace {

// The UTF-16LE bytes of an ASCII text.
std::string utf16le(std::string_view text) {
  std::string out;
  for (char c : text) out.append({c, '\0'});
  return out;
}

bool ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  return true;
}

int fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "velmar-webview-storage: %s: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "no database");
  sqlite3_close(db);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !ascii(argv[3])) {
    std::fprintf(stderr, "usage: velmar-webview-storage <database> <key> <ASCII value>\n");
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return fail(db, "open");
  // The web view's storage process may still be closing the database after the window ended.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO ItemTable (key, value) VALUES (?1, ?2)", -1, &insert, nullptr) != SQLITE_OK)
    return fail(db, "prepare");
  const std::string value = utf16le(argv[3]);
  sqlite3_bind_text(insert, 1, argv[2], -1, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  const int stepped = sqlite3_step(insert);
  sqlite3_finalize(insert);
  if (stepped != SQLITE_DONE) return fail(db, "insert");
  sqlite3_close(db);
  return 0;
}
