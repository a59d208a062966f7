#pragma once

// The named text styles (TextStyles::medium14Primary() ...), generated at
// build time from text_atoms.txt.
#include "text_atoms.h"
