#include "pictures/pictures.h"

namespace pic {

void WritePreviews(const std::string& dataFolder, const std::string& outFolder) {}

} // namespace pic
