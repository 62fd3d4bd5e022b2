// The language of every updater text: the user's, when the updater has
// texts for its primary language, else English.
#pragma once

#include "platform/win/types.h"

namespace pendrel {

// Chinese, German, English, Spanish, French, Japanese and Korean keep the
// whole identifier (0x0807 stays 0x0807); any other language gives 0x0009.
win::LANGID ChooseUpdaterLanguage(win::LANGID userLanguage);

}  // namespace pendrel
