// The page's side of the gamepads (web_controls.cpp): each pad's pressed buttons, as bits in the
// Gamepad API's standard layout. The page may listen through Module.morvelinPadUsed (a button of
// a pad is down).
mergeInto(LibraryManager.library, {
  morvelin_web_read_pads: function(states, count) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var used = false;
    for (var i = 0; i < count; ++i) {
      var pad = pads && pads[i];
      var bits = -1;
      if (pad && pad.connected !== false) {
        bits = 0;
        for (var b = 0; b < pad.buttons.length && b < 31; ++b)
          if (pad.buttons[b] && pad.buttons[b].pressed) bits |= 1 << b;
        if (bits) used = true;
      }
      HEAP32[(states >> 2) + i] = bits;
    }
    if (used && Module['morvelinPadUsed']) Module['morvelinPadUsed']();
  },
});
