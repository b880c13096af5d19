#pragma once
// Arguments of calls made by method name (messages, button bindings, animation events).
#include <functional>
#include <string>
#include <variant>

#include "engine/core/object.h"

namespace engine {

class GameObject;

using YesNo = std::function<void(bool)>;
using MessageArg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>, YesNo>;

const char* ArgKindName(const MessageArg& arg);

}  // namespace engine
