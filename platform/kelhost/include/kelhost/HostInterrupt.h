#pragma once
// The host's interrupt: set when the whole process is to stop what it waits for (the shell sets it on
// SIGINT, SIGTERM and SIGHUP). Every interruptible wait (CConditionalEvent::WaitInterruptible) ends at
// once while it is set, and a wait begun while it is set does not wait. It stays set until cleared.
namespace kel {
namespace framework {

// Static and thread-safe. Neither call takes the task hold, so a thread that watches signals may call
// them while a command holds it; not from a signal handler itself (they take a lock).
class CHostInterrupt {
 public:
  // Sets the interrupt and wakes every interruptible wait under way.
  static void Request();
  static void Clear();
  static bool Requested();

  // Registers a waiter for its scope: Request calls `wake(context)` while the scope lives, on the
  // requesting thread. `wake` must not create or end a Waiter itself. A waiter checks Requested() after
  // it is registered and before it sleeps, so no request falls between the check and the sleep.
  class Waiter {
   public:
    using Wake = void (*)(void* context);
    Waiter(Wake wake, void* context);
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

   private:
    Wake m_wake;
    void* m_context;
    friend class CHostInterrupt;
  };
};

}  // namespace framework
}  // namespace kel
