// The plug-in library's own translation unit. The entry and the subsystems are linked in from
// their static libraries.
