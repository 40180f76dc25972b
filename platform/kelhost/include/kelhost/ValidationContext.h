#pragma once
// Validation contexts collect (location, message) errors. CBaseValidationContext is what commands get;
// ValidationContext also names the object being validated, for the validators of ValidatorRegistry.
// Plain values owned by whoever makes them; one thread at a time.
#include <string>
#include <utility>
#include <vector>

namespace kel {
namespace framework {

class CScriptable;

class CBaseValidationContext {
 public:
  struct Error {
    std::string location;
    std::string message;
  };

  virtual ~CBaseValidationContext() = default;

  void AddValidationError(const std::string& location, const std::string& message);
  const std::vector<Error>& GetErrors() const { return m_errors; }
  bool HasErrors() const { return !m_errors.empty(); }
  // The messages joined with "\n".
  std::string GetErrorText() const;
  void Clear() { m_errors.clear(); }

  // Whether errors are also published as active events (CNotificationService) as they are added.
  void SetGenerateActiveEvent(bool on) { m_generateActiveEvent = on; }
  bool GetGenerateActiveEvent() const { return m_generateActiveEvent; }

 private:
  std::vector<Error> m_errors;
  bool m_generateActiveEvent = false;
};

class ValidationContext : public CBaseValidationContext {
 public:
  CScriptable* GetCurrentObject() const { return m_current; }
  void SetCurrentObject(CScriptable* obj) { m_current = obj; }

 private:
  CScriptable* m_current = nullptr;
};

}  // namespace framework
}  // namespace kel
