// A component that reaches into the window: the layer check must refuse it.
#include "app/mainwindow.h"
