#pragma once

#include "utility/BaseSingletonFactory.h"

namespace CtBuilders {

// Builds structure tables from atom and bond items.
class CtBuilder {
};

class CtBuilderFactory : public Utility::BaseSingletonFactory<CtBuilder> {
};

} // namespace CtBuilders

namespace ComposedBondBuilders {

// Composes dashed and wavy bonds from line pieces.
class ComposedBondBuilder {
};

class ComposedBondBuilderFactory : public Utility::BaseSingletonFactory<ComposedBondBuilder> {
};

} // namespace ComposedBondBuilders
