#pragma once

#include <functional>

namespace velmora::gtk {

// Runs the function on the main loop; callable from any thread.
void run_on_main_loop(std::function<void()> work);

}  // namespace velmora::gtk
