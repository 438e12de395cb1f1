#include "console/put_real.h"

#include "console/real_to_text.h"
#include "console/stream_output.h"

namespace sphere::console {

TTextStream& PutReal(TTextStream& stream, fpu::Extended value, int32_t width, int32_t decimals) {
  const RealText text = RealToText(value, width, decimals);
  // The uncapped width: the spaces beyond a 255-character text are PutPadded's.
  return PutPadded(stream, text.text, text.length, width);
}

}  // namespace sphere::console
