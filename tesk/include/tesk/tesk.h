#pragma once

// The engine's API in one include: the registry that opens boxes
// (tesk_impl.h), the box (box/box_base.h), keys and values (binary/),
// futures and the event loop they settle on (async/), and the errors
// (tesk_error.h). What a program needs for damaged box files is apart, in
// damage.h and box_salvage.h; custom value types, in registry/.

#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/binary/key.h"
#include "tesk/binary/value.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"
