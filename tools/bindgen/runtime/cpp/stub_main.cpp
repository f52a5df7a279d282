// Runs a C++ journal the way the host runs a user function: its entry ytusr.
extern "C" void ytusr(char *param, int *retcod, int param_len);

int main()
{
    int retcod = 0;
    ytusr(nullptr, &retcod, 0);
    return retcod;
}
