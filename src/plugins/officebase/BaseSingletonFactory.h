#pragma once

#include "utility/BaseSingletonFactory.h"

namespace Plugins {
namespace Base {
namespace Utility {

// The office plug-ins' process-wide objects use basekit's singleton holder.
template <typename T>
using BaseSingletonFactory = ::Utility::BaseSingletonFactory<T>;

} // namespace Utility
} // namespace Base
} // namespace Plugins
