// The shared library's objects all come from the static library of the subsystems.
