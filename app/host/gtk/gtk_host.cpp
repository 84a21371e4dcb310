/*
 * Runs the GTK window whose WebKit view shows the embedded page, and carries traffic between that
 * page and the core. make_gtk_host creates the host and calls open, which builds the window, hooks
 * up the runtime's wake-up and loads the page; serve then answers its requests from the embedded
 * assets. Calls from the page enter at on_call and are answered when the core settles them, while
 * deliver sends messages the other way as script. serve, on_call and on_policy share one origin
 * test, own_page. GTK and WebKit callbacks hold the host's address, so it must not move.
 */
#include "app/host/gtk/gtk_host.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>

#include "app/host/gtk/header_bar_painter.hpp"
#include "app/page_message_json.hpp"
#include "app/updater/update_check.hpp"
#include "support/json_quick.hpp"

namespace velmar::app {
namespace {

constexpr const char* scheme = "customprotocol";
constexpr std::string_view origin = "customprotocol://localhost";
constexpr const char* handler_name = "velmar";
constexpr const char* dispatcher_call = "window.__velmarHost && window.__velmarHost(";

bool own_page(const char* uri) {
  std::string_view text = uri == nullptr ? std::string_view() : uri;
  return text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/');
}

// The settlement's json is spliced in unescaped, so it must already be valid JSON: a json of null
// gives {"ok":true,"value":null}.
std::string reply_text(const Settlement& s) {
  // A rejection's json is already the text as a JSON string.
  return s.ok ? R"({"ok":true,"value":)" + s.json + "}" : R"({"ok":false,"error":)" + s.json + "}";
}

// Goes through a rejected settlement so that a refusal made here has the same shape as an error
// from the core.
std::string refusal_text(std::string_view text) {
  return reply_text(Settlement::rejected(text));
}

// Apart from quit, which may come from any thread, the methods belong on the main thread, since
// they touch GTK objects.
class GtkHost final : public Host {
 public:
  GtkHost(Application& app, const GeneratedContext& context) : app_(app), assets_(context.assets) {}
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  void open(const GeneratedContext& context);

  void deliver(const PageMessage& message) override;
  [[nodiscard]] bool has_window(std::string_view label) const override {
    return window_ != nullptr && label == main_window_label;
  }
  bool restore(std::string_view label) override;
  bool show(std::string_view label) override;
  bool focus(std::string_view label) override;
  void run() override;
  void quit() override;

 private:
  WebKitWebContext* make_web_context() const;
  void build_window(const WindowConfig& config, const std::optional<std::string>& icon_png);
  // Needs painter_, so build_window must have run first.
  void recolour_title_bar() { apply_title_bar_colours(*painter_); }

  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer self);
  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer);

  Application& app_;
  // Shared ownership keeps the assets alive for serve for as long as the host exists, whatever
  // happens to the context they came from.
  std::shared_ptr<const EmbeddedAssets> assets_;
  // Null before build_window and again once the window is destroyed; has_window and the destructor
  // rely on that.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<HeaderBarPainter> painter_;
  // Zero means not connected, as GLib never returns zero for a successful connection.
  gulong theme_handler_ = 0;
  // Atomic because quit may set it on one thread while run reads it on the main thread.
  std::atomic<bool> quit_requested_ = false;
};

// The wake function is cleared first so that no new idle callback is queued from here on. The
// theme signal sits on the default settings object, which outlives the window, so it has to be
// disconnected by hand or it would call a dead host. Destroying the window runs the "destroy"
// handler, which still finds the members alive.
GtkHost::~GtkHost() {
  app_.runtime().set_wake({});
  if (theme_handler_ != 0) g_signal_handler_disconnect(gtk_settings_get_default(), theme_handler_);
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

// Returns a new reference that the caller releases. With a data folder, storage goes to "webview"
// below it and the cache to "webview/cache".
WebKitWebContext* GtkHost::make_web_context() const {
  const auto& data_dir = app_.call_env().app.paths.data_dir;
  WebKitWebsiteDataManager* data = nullptr;
  if (data_dir) {
    auto base = *data_dir / "webview";
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                           (base / "cache").c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();  // no data folder: storage lasts this session
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The web context holds its own reference to the data manager, so the local one can go.
  g_object_unref(data);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_web_context_register_uri_scheme(context, scheme, &GtkHost::serve, const_cast<GtkHost*>(this), nullptr);
  return context;
}

// The order matters: the wake function is in place before the page loads, so work that the page's
// first calls queue for the main thread can wake the loop. The dark preference is set before the
// widgets exist, so they are styled with it from the start.
void GtkHost::open(const GeneratedContext& context) {
  app_.runtime().poll_main();  // marks this thread as the main thread
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", context.window.dark_theme, nullptr);
  build_window(context.window, context.icon_png);
  // Queued main-thread work wakes the loop with one idle callback, which runs it.
  app_.runtime().set_wake([runtime = &app_.runtime()] {
    // g_idle_add may be called from any thread, and the callback then runs in the main loop. It
    // carries the runtime's address, not the host's, and G_SOURCE_REMOVE makes it run once per
    // wake-up.
    g_idle_add([](gpointer r) {
      static_cast<Runtime*>(r)->poll_main();
      return gboolean(G_SOURCE_REMOVE);
    }, runtime);
  });
  webkit_web_view_load_uri(view_, (std::string(origin) + std::string(context.window.page)).c_str());
  gtk_widget_show_all(window_);
  recolour_title_bar();
}

void GtkHost::build_window(const WindowConfig& config, const std::optional<std::string>& icon_png) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(config.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  if (config.centred) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);

  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), std::string(config.title).c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(window_), header);
  painter_ = std::make_unique<HeaderBarPainter>(header);

  WebKitWebContext* web_context = make_web_context();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The signal detail after the double colon must equal handler_name. It is connected before the
  // handler is registered, so no message can arrive unheard.
  g_signal_connect(content, "script-message-with-reply-received::velmar", G_CALLBACK(&GtkHost::on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  // The view keeps its own references to both objects.
  g_object_unref(web_context);
  g_object_unref(content);
  // GdkRGBA takes fractions from 0 to 1, so a channel of 255 becomes 1.0 and 0 stays 0.0.
  GdkRGBA background{config.background.r / 255.0, config.background.g / 255.0, config.background.b / 255.0,
                     config.background.a / 255.0};
  webkit_web_view_set_background_color(view_, &background);
  // WebKitGTK has no zoom keys of its own; the level stays fixed.
  webkit_web_view_set_zoom_level(view_, 1.0);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkHost::on_policy), this);
  // The minimum is asked of the view, not the window, so 500 by 350 is room for the page and the
  // header bar comes on top.
  gtk_widget_set_size_request(GTK_WIDGET(view_), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  if (icon_png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon_png->data()), icon_png->size(),
                                          nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns the pixbuf, so the window has to take its own reference before the loader is
    // released below.
    if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
      gtk_window_set_icon(GTK_WINDOW(window_), icon);  // an icon that does not load is left out
    g_object_unref(loader);
  }

  // Runs when the user closes the window and also when the destructor destroys it. Clearing
  // window_ prevents a second destroy and makes later window requests return false. The level
  // check is needed because gtk_main_quit is only valid inside a running loop.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
    static_cast<GtkHost*>(self)->window_ = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();
  }), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->recolour_title_bar();
    spawn_update_check(host->app_);
    // FALSE lets GTK go on with its own focus handling.
    return gboolean(FALSE);
  }), this);
  theme_handler_ = g_signal_connect(gtk_settings_get_default(), "notify::gtk-theme-name", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
    static_cast<GtkHost*>(self)->recolour_title_bar();
  }), this);
}

// Answers one request for the custom scheme. A foreign host under the same scheme, absent assets
// and an unknown path all end in the same not-found error.
void GtkHost::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = own_page(webkit_uri_scheme_request_get_uri(request)) && host->assets_
                   ? host->assets_->find(path == nullptr ? "/" : path)
                   : std::nullopt;
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The page is not part of this program.");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap because WebKit reads the stream after this method returns. The
  // bytes object frees the string when its last reference goes, so the content is never copied.
  auto* body = new std::string(std::move(asset->body));
  auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // With headers of its own the response takes its type from them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  if (!asset->content_security_policy.empty())
    soup_message_headers_append(headers, "Content-Security-Policy", asset->content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Answers one page call, possibly long after returning. TRUE tells WebKit that the reply is
// handled here.
gboolean GtkHost::on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  // The script context and the reply are each given an extra reference, because the core may
  // settle the call after WebKit has dropped its own.
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  // Gives back both references after replying, so it must run exactly once for each call.
  auto answer = [js, reply](const std::string& text) {
    JSCValue* result = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };

  // A value that is not a string becomes empty text, which fails to parse and is refused below
  // like any other unreadable call.
  gchar* raw = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // Read as the dispatcher reads a call body: strictly, at most 128 levels deep.
  auto read = support::parse_json_quick(raw == nullptr ? "" : raw);
  g_free(raw);
  const nlohmann::json call = read ? std::move(*read) : nlohmann::json();
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    answer(refusal_text("The page sent a call VELMAR cannot read."));
    return TRUE;
  }
  // Missing and null arguments both become an empty object, so {"command":"x"} and
  // {"command":"x","args":null} reach the core alike.
  std::string args = call.contains("args") && !call["args"].is_null() ? call["args"].dump() : "{}";
  // Only our own page reaches the core; navigation elsewhere is refused, this is the second check.
  Origin from = own_page(webkit_web_view_get_uri(host->view_)) ? Origin::local : Origin::remote;
  host->app_.calls().call(call["command"].get<std::string>(), std::move(args), from,
                          [answer](Settlement s) { answer(reply_text(s)); });
  return TRUE;
}

// TRUE means the decision was made here, FALSE leaves it to WebKit's default. New windows are
// refused whatever their address, and navigation goes on only within the page's own origin.
gboolean GtkHost::on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (own_page(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return FALSE;
  webkit_policy_decision_ignore(decision);  // other origins, and files dropped on the view
  return TRUE;
}

void GtkHost::deliver(const PageMessage& message) {
  if (view_ == nullptr) return;
  // The JSON stands as the argument of the call. The && in the prefix turns the script into a
  // no-op while the page has not defined its dispatcher.
  std::string script = dispatcher_call + page_message_json(message) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool GtkHost::restore(std::string_view label) {
  if (!has_window(label)) return false;
  gtk_window_deiconify(GTK_WINDOW(window_));
  return true;
}

bool GtkHost::show(std::string_view label) {
  if (!has_window(label)) return false;
  gtk_widget_show(window_);
  return true;
}

bool GtkHost::focus(std::string_view label) {
  if (!has_window(label)) return false;
  gtk_window_present(GTK_WINDOW(window_));
  return true;
}

// Skips the loop if quit was already called or the window is already gone, since nothing would
// then end it.
void GtkHost::run() {
  if (!quit_requested_ && window_ != nullptr) gtk_main();
}

// Sets the flag for a loop that has not started and queues an idle callback for one that has. If
// quit lands between run's check and gtk_main, the queued callback still ends the loop as soon as
// it starts.
void GtkHost::quit() {
  quit_requested_ = true;
  g_idle_add([](gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return gboolean(G_SOURCE_REMOVE);
  }, nullptr);
}

}  // namespace

std::expected<std::unique_ptr<Host>, std::string> make_gtk_host(Application& app, const GeneratedContext& context) {
  // Unlike gtk_init, this form returns false instead of ending the process when there is no
  // display.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected<std::string>("cannot open the display");
  // The heap keeps the host at a fixed address before open hands that address to the callbacks.
  auto host = std::make_unique<GtkHost>(app, context);
  host->open(context);
  return host;
}

}  // namespace velmar::app
