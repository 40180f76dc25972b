#pragma once
// Work that must be done however the host process ends: a normal end, a failed run or a signal. The host
// shell ends without running static destructors (the RPC threads may still deliver to the model), so what a
// plug-in must leave clean (shared memory blocks, say) is registered here and run by the shell at its exit.
namespace kel {
namespace framework {

// Static and thread-safe. A handler must not take the task hold: a signal may end the process while another
// thread holds it.
class CProcessExit {
 public:
  using Handler = void (*)();

  // Adds `handler` once; a second registration of the same function is ignored.
  static void Register(Handler handler);
  // Runs every registered handler, the last registered first, and forgets them, so that a second call (a
  // signal during the normal end) does nothing.
  static void RunHandlers();
};

}  // namespace framework
}  // namespace kel
