#pragma once
// Base of everything in a scene, and the weak handles that point at it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Object;
struct TypeInfo;

// Thrown when code reaches through a handle whose object is gone (or was never set).
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
// Shared between an object and every handle to it; cleared when the object is destroyed.
struct Life {
  Object* object = nullptr;
  std::string lastName;  // kept for messages about the dead object
};
std::string TypeNameOf(const std::type_info& type);
[[noreturn]] void ThrowMissing(const detail::Life* life, const std::type_info& type);
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t InstanceId() const { return id_; }
  virtual const std::string& GetName() const = 0;

  const std::shared_ptr<detail::Life>& LifeToken() const { return life_; }

 private:
  std::shared_ptr<detail::Life> life_;
  uint64_t id_;
};

// Weak handle to an object of type T. Tests as absent once the object is destroyed; reaching through
// an absent handle throws MissingReference.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : life_(object ? object->LifeToken() : nullptr), ptr_(object) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  bool Alive() const noexcept { return life_ && life_->object; }
  explicit operator bool() const noexcept { return Alive(); }

  T* Get() const {
    if (!Alive()) detail::ThrowMissing(life_.get(), typeid(T));
    return ptr_;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  // The object, or nullptr when it is gone.
  T* TryGet() const noexcept { return Alive() ? ptr_ : nullptr; }

  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  // Handle to the same object as another type, or an empty handle when it is not one.
  template <class U>
  Ref<U> As() const {
    if (!Alive()) return {};
    return Ref<U>(dynamic_cast<U*>(ptr_));
  }

  // The object behind the handle as its base, or nullptr when it is gone.
  Object* ObjectPtr() const noexcept { return life_ ? life_->object : nullptr; }

  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a.Alive(); }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
    return a.ObjectPtr() == b.ObjectPtr();
  }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.TryGet() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::Life> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
