/*
 * Mounts and unmounts file systems and checks for udisks2 over the system D-Bus with GLib's GDBus.
 * Each public call gets the process's system bus connection, makes one synchronous call, and drops
 * its reference afterwards. Available asks the bus daemon whether the udisks2 name is running or
 * can be started. Mount and Unmount call the Filesystem interface on the object named after a
 * kernel block device, with interactive authorisation switched off, and turn a GError into the
 * caller's message string.
 */
#include "platform/host/udisks2_client.h"

#include <gio/gio.h>

namespace udisks2 {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
// Each synchronous call blocks its caller for up to 30 seconds before it fails with a timeout
// error.
constexpr int kTimeoutMs = 30000;

// The bus of this process's life (GLib keeps one per process).
GDBusConnection* systemBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  // Callers only check for a null bus, so the error's text is dropped here.
  if (error) g_error_free(error);
  return bus;
}

// udisks2 names a block device's object after the device, every byte
// other than a letter or digit as _XX.
std::string objectPath(const std::string& block) {
  std::string path = "/org/freedesktop/UDisks2/block_devices/";
  for (unsigned char c : block) {
    // Only ASCII letters and digits pass through; for example "sdb1" stays as it is, while "dm-0"
    // becomes "dm_2d0" and an underscore becomes "_5f".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      path += static_cast<char>(c);
    } else {
      // An underscore, two hex digits and the terminator: c is unsigned, so its value is at most
      // ff and always fits.
      char hex[4];
      g_snprintf(hex, sizeof hex, "_%02x", c);
      path += hex;
    }
  }
  return path;
}

// a{sv} with auth.no_user_interaction: a program without a window never
// waits for a password prompt nobody sees.
GVariant* options() {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "auth.no_user_interaction", g_variant_new_boolean(TRUE));
  // The variant is floating, and g_dbus_connection_call_sync takes ownership of floating
  // parameters, so call() never unrefs it.
  return g_variant_new("(a{sv})", &b);
}

GVariant* call(GDBusConnection* bus, const std::string& block, const char* method, const GVariantType* reply,
               std::string& message) {
  GError* error = nullptr;
  // With a null reply type any reply is accepted (Unmount); Mount asks for "(s)", so a reply of
  // another shape comes back as an error.
  GVariant* result = g_dbus_connection_call_sync(bus, kService, objectPath(block).c_str(), kFilesystem, method,
                                                 options(), reply, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
  if (error) {
    // The message is only written on failure; on success the caller's string keeps whatever it
    // held before.
    message = error->message;
    g_error_free(error);
  }
  return result;
}

// Any failure of the bus call counts as the name not being listed. The "&s" strings are borrowed
// from r, so r is only unreffed after the loop has finished with them.
bool nameListed(GDBusConnection* bus, const char* method) {
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                            G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (!r) return false;
  bool found = false;
  GVariantIter* names = nullptr;
  g_variant_get(r, "(as)", &names);
  const gchar* name = nullptr;
  while (!found && g_variant_iter_next(names, "&s", &name)) found = g_strcmp0(name, kService) == 0;
  g_variant_iter_free(names);
  g_variant_unref(r);
  return found;
}

}  // namespace

bool Available() {
  GDBusConnection* bus = systemBus();
  if (!bus) return false;
  // ListNames finds a service that is running now; ListActivatableNames finds one the bus can
  // start on demand.
  bool found = nameListed(bus, "ListNames") || nameListed(bus, "ListActivatableNames");
  g_object_unref(bus);
  return found;
}

int Unmount(const std::string& block, std::string& error) {
  GDBusConnection* bus = systemBus();
  if (!bus) {
    error = "no system bus";
    return -1;
  }
  GVariant* r = call(bus, block, "Unmount", nullptr, error);
  g_object_unref(bus);
  if (!r) return -1;
  g_variant_unref(r);
  return 0;
}

std::optional<std::string> Mount(const std::string& block, std::string& error) {
  GDBusConnection* bus = systemBus();
  if (!bus) {
    error = "no system bus";
    return std::nullopt;
  }
  GVariant* r = call(bus, block, "Mount", G_VARIANT_TYPE("(s)"), error);
  g_object_unref(bus);
  if (!r) return std::nullopt;
  const gchar* path = nullptr;
  // "&s" borrows the path from r, so it is copied into out before r is unreffed; a null path gives
  // an empty string.
  g_variant_get(r, "(&s)", &path);
  std::string out = path ? path : "";
  g_variant_unref(r);
  return out;
}

}  // namespace udisks2
