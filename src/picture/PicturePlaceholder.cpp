/*
 * Defines one function that returns 0.
 */
namespace fm {
int PicturePlaceholder() { return 0; }
}
