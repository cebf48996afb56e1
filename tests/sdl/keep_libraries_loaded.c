/* Preloaded into the window tests' programs in the sanitizer build: dlclose leaves every library
 * mapped, so that the leak check at exit still knows which library an allocation came from and
 * still sees what the libraries' own data points to. SDL unloads the OpenGL driver and the X
 * libraries as it quits, and the check would otherwise blame addresses in no module at all. */

int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
