#include "quantize.h"

namespace plinthcast {

void quantize(picture::image&, int) {}

}  // namespace plinthcast
