"""A stand-in for a desktop panel's StatusNotifierItem watcher, for the tray tests.

It owns org.kde.StatusNotifierWatcher on the session bus it is started on, says a panel is there
to show items, and accepts item registrations. It speaks JSON lines: on stdout it reports what
happens ({"registered": ...}, {"signal": ...}, {"reply": ...}, {"error": ...}); on stdin it takes
requests for the registered item:
  {"call": "Activate", "args": [x, y]}   (also ContextMenu, SecondaryActivate)
  {"properties": true}                   all of the item's properties
Must run with Debian's own /usr/bin/python3, which has the GObject bindings.
"""

import base64
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"

INTROSPECTION = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""


def report(message):
    print(json.dumps(message, ensure_ascii=False), flush=True)


def plain(value):
    """A D-Bus value as JSON; byte arrays (pixmaps) become base64 text."""
    if isinstance(value, (bytes, bytearray)):
        return base64.b64encode(bytes(value)).decode()
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(v, int) and 0 <= v < 256 for v in value) and len(value) > 64:
            return base64.b64encode(bytes(value)).decode()
        return [plain(v) for v in value]
    return value


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.item = None  # (unique bus name, object path) of the item to talk to

    def method_call(self, _bus, sender, _path, _interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item names itself by bus name (object at the usual path) or by object path.
            path = service if service.startswith("/") else ITEM_PATH
            name = sender if service.startswith("/") else service
            self.items.append(name + path)
            self.item = (name, path)
            self.bus.signal_subscribe(
                sender, ITEM_INTERFACE, None, path, None, Gio.DBusSignalFlags.NONE, self.item_signal
            )
            invocation.return_value(None)
            self.bus.emit_signal(
                None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                GLib.Variant("(s)", (name + path,)),
            )
            report({"registered": service, "sender": sender})
        else:
            invocation.return_value(None)

    def get_property(self, _bus, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def item_signal(self, _bus, _sender, _path, _interface, signal, params):
        report({"signal": signal, "args": plain(params.unpack())})

    def request(self, line):
        message = json.loads(line)
        if self.item is None:
            report({"error": "no item registered"})
            return
        name, path = self.item
        if "call" in message:
            method = message["call"]
            x, y = message["args"]
            self.bus.call(
                name, path, ITEM_INTERFACE, method, GLib.Variant("(ii)", (x, y)), None,
                Gio.DBusCallFlags.NONE, 5000, None, self.replied, method,
            )
        elif "properties" in message:
            self.bus.call(
                name, path, "org.freedesktop.DBus.Properties", "GetAll",
                GLib.Variant("(s)", (ITEM_INTERFACE,)), None, Gio.DBusCallFlags.NONE, 5000, None,
                self.got_properties, None,
            )

    def replied(self, bus, result, method):
        try:
            bus.call_finish(result)
            report({"reply": method})
        except GLib.Error as error:
            report({"error": error.message, "call": method})

    def got_properties(self, bus, result, _data):
        try:
            (properties,) = bus.call_finish(result).unpack()
            report({"properties": {key: plain(value) for key, value in properties.items()}})
        except GLib.Error as error:
            report({"error": error.message, "call": "GetAll"})


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    bus.register_object(
        "/StatusNotifierWatcher", node.interfaces[0], watcher.method_call, watcher.get_property, None
    )
    loop = GLib.MainLoop()

    def acquired(_bus, _name):
        report({"watching": True})

    def lost(_bus, _name):
        report({"error": "cannot own " + WATCHER})
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, lost)

    def readable(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        if line.strip():
            watcher.request(line)
        return True

    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, readable)
    loop.run()


if __name__ == "__main__":
    main()
