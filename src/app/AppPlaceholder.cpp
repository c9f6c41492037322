// The window comes next; the library exists so the build layout is in place.
namespace fm {
int AppPlaceholder() { return 0; }
}
