#pragma once
// Host exceptions. Errors cross the host boundary as these; a CCommandErrorException thrown out of a
// command's run fails that command with its text.
#include <stdexcept>
#include <string>

namespace kel {
namespace framework {

class CKelException : public std::runtime_error {
 public:
  explicit CKelException(const std::string& what) : std::runtime_error(what) {}
};

class CKelLogicError : public CKelException {
 public:
  explicit CKelLogicError(const std::string& what) : CKelException(what) {}
};

class CKelRunTimeError : public CKelException {
 public:
  explicit CKelRunTimeError(const std::string& what) : CKelException(what) {}
};

class CCommandErrorException : public CKelException {
 public:
  explicit CCommandErrorException(const std::string& what) : CKelException(what) {}
};

}  // namespace framework
}  // namespace kel
