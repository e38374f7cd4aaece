#pragma once

// libdbus, loaded the first time the program talks to a message bus: only after the first
// paint, and only where an accessibility bus is announced. Most starts never need it.

#include <dbus/dbus.h>

#include "base/Result.h"

namespace yokudeki {

// The calls this program makes, each under its own name.
#define YOKUDEKI_LIBDBUS_CALLS(CALL)           \
  CALL(dbus_error_init)                        \
  CALL(dbus_error_free)                        \
  CALL(dbus_connection_open_private)           \
  CALL(dbus_connection_set_exit_on_disconnect) \
  CALL(dbus_connection_close)                  \
  CALL(dbus_connection_unref)                  \
  CALL(dbus_connection_get_unix_fd)            \
  CALL(dbus_connection_set_watch_functions)    \
  CALL(dbus_connection_get_is_connected)       \
  CALL(dbus_watch_get_enabled)                 \
  CALL(dbus_watch_get_flags)                   \
  CALL(dbus_watch_handle)                      \
  CALL(dbus_connection_dispatch)               \
  CALL(dbus_connection_send)                   \
  CALL(dbus_connection_send_with_reply)        \
  CALL(dbus_pending_call_get_completed)        \
  CALL(dbus_pending_call_steal_reply)          \
  CALL(dbus_pending_call_cancel)               \
  CALL(dbus_pending_call_unref)                \
  CALL(dbus_connection_register_fallback)      \
  CALL(dbus_message_new_method_call)           \
  CALL(dbus_message_new_method_return)         \
  CALL(dbus_message_new_error)                 \
  CALL(dbus_message_new_signal)                \
  CALL(dbus_message_unref)                     \
  CALL(dbus_message_get_path)                  \
  CALL(dbus_message_get_interface)             \
  CALL(dbus_message_get_member)                \
  CALL(dbus_message_get_type)                  \
  CALL(dbus_message_iter_init)                 \
  CALL(dbus_message_iter_init_append)          \
  CALL(dbus_message_iter_append_basic)         \
  CALL(dbus_message_iter_open_container)       \
  CALL(dbus_message_iter_close_container)      \
  CALL(dbus_message_iter_get_arg_type)         \
  CALL(dbus_message_iter_get_basic)            \
  CALL(dbus_message_iter_next)                 \
  CALL(dbus_message_iter_recurse)

struct LibDbus {
#define YOKUDEKI_LIBDBUS_MEMBER(name) decltype(&::name) name = nullptr;
  YOKUDEKI_LIBDBUS_CALLS(YOKUDEKI_LIBDBUS_MEMBER)
#undef YOKUDEKI_LIBDBUS_MEMBER
};

// The library the program was built against (by its soname), loaded once for the whole
// process; or why it cannot be.
const Result<const LibDbus*>& LoadLibDbus();

}  // namespace yokudeki
