// Charts, the user's restore of the chart templates: asks first, writes every template from the
// installed template library over the old ones (which go to the trash) with the busy pointer, and
// tells the outcome. Used by the chart-template page and the installer of configuration updates.
#pragma once

namespace Charts {

// False when the user cancels or the templates could not be written.
bool RestoreChartTemplates();

}  // namespace Charts
