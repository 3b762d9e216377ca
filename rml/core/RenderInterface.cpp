// The render interface's optional operations; pairs with RenderInterface.h.
#include "rml/core/RenderInterface.h"

namespace Rml {

RenderInterface::~RenderInterface() = default;

void RenderInterface::SetClipMask(Span<const RoundedClip>) {}

} // namespace Rml
