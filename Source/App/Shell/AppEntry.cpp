#include "Shell/Main.h"

START_JUCE_APPLICATION(StompdeckApplication)
