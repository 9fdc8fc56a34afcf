// The baseline for start-up and memory: the least a GTK program needs to show our built page
// in WebKitGTK. No custom scheme, no commands, no settings beyond letting a page loaded from a
// file load its own module script.
//
//   velmora_bare_webview <ui/dist/index.html> [--two-views]
//
// With --two-views it also creates the tray panel's counterpart like the host does: a hidden,
// realised 320 x 432 window whose view shares the first view's web process (related-view) and
// loads the same page with "?window=tray".

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

GtkWidget* window_with(WebKitWebView* view, int width, int height, const char* title) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora_bare_webview <index.html> [--two-views]\n");
    return 2;
  }
  const bool two_views = argc > 2 && std::strcmp(argv[2], "--two-views") == 0;
  gtk_init(&argc, &argv);

  GError* error = nullptr;
  char* page = g_filename_to_uri(argv[1], nullptr, &error);
  if (!page) {
    std::fprintf(stderr, "velmora_bare_webview: %s\n", error->message);
    return 2;
  }

  // The built page loads its script as a module, which a file:// page may only do when
  // file URLs may read each other.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);

  auto* main_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
  GtkWidget* main_window = window_with(main_view, 1280, 820, "bare");
  g_signal_connect(main_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(main_view, page);
  gtk_widget_show(main_window);

  if (two_views) {
    auto* panel_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view,
                                                    "settings", settings, nullptr));
    GtkWidget* panel = window_with(panel_view, 320, 432, "bare panel");
    gtk_widget_realize(panel);
    webkit_web_view_load_uri(panel_view, (std::string(page) + "?window=tray").c_str());
  }

  g_object_unref(settings);
  g_free(page);
  gtk_main();
  return 0;
}
