#include "gtk/tray_menu.hpp"

#include <iterator>
#include <string>

#include "tray/tray_platform.hpp"

namespace velmora::gtk {
namespace {

constexpr const char* kItemIndexKey = "velmora-tray-item";

}  // namespace

TrayMenu::TrayMenu(std::function<void(std::string_view)> on_item)
    : on_item_(std::move(on_item)),
      menu_(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())))) {
  for (std::size_t i = 0; i < std::size(kTrayMenuItems); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(kTrayMenuItems[i].text).c_str());
    g_object_set_data(G_OBJECT(item), kItemIndexKey, GSIZE_TO_POINTER(i));
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
    gtk_widget_show(item);
  }
  // Where the point leaves no room above it (a tray at the top), open below instead.
  g_object_set(menu_.get(), "anchor-hints",
               GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE | GDK_ANCHOR_RESIZE, nullptr);
}

TrayMenu::~TrayMenu() { gtk_widget_destroy(menu_.get()); }

void TrayMenu::on_activate(GtkMenuItem* item, gpointer self) {
  std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kItemIndexKey));
  auto* menu = static_cast<TrayMenu*>(self);
  if (index < std::size(kTrayMenuItems) && menu->on_item_) {
    menu->on_item_(kTrayMenuItems[index].id);
  }
}

void TrayMenu::popup(int x, int y, const GdkEvent* trigger) {
  GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
  GdkRectangle point{x, y, 1, 1};
  GdkEvent* stand_in = nullptr;
  if (!trigger) {
    // A panel asks over D-Bus, so no input event of ours started this; the menu takes the
    // pointer and keyboard with the device and time of one, so make the click it stands for.
    stand_in = gdk_event_new(GDK_BUTTON_RELEASE);
    stand_in->button.window = GDK_WINDOW(g_object_ref(root));
    stand_in->button.send_event = TRUE;
    stand_in->button.time = GDK_CURRENT_TIME;
    stand_in->button.x = stand_in->button.x_root = x;
    stand_in->button.y = stand_in->button.y_root = y;
    stand_in->button.button = GDK_BUTTON_SECONDARY;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_event_set_device(stand_in, pointer);
    }
    trigger = stand_in;
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu_.get()), root, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_SOUTH_WEST, trigger);
  if (stand_in) gdk_event_free(stand_in);
}

}  // namespace velmora::gtk
