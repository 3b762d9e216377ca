#include "rml/core/RenderInterface.h"

namespace Rml {

RenderInterface::~RenderInterface() = default;

} // namespace Rml
