#include "analyser/app/ole_dnd_state.h"

namespace OleDnd {

std::string CurrentDroppedValue;
std::int32_t LinkedTestId = 0;

}  // namespace OleDnd
