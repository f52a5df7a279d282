"""What Visual Basic's operators and conversion functions do, in C#.

The translated journal calls this class where the languages differ: `+`
joins two strings but adds a string to a number (converting the string,
which stops the journal when it is not a number), `&` joins the text of
any two values, `/` divides as doubles, `\\` divides whole numbers,
comparisons of numbers, enums and strings, `Not` of a number, and the
conversion functions (CInt rounds to even, True is -1, an enum is its
number as a string). Under Option Strict On the overloads that convert a
string are left out, so the compiler refuses what Visual Basic's does.
"""

COMMON = r"""
static class __VB {
    static readonly System.Globalization.CultureInfo Invariant =
        System.Globalization.CultureInfo.InvariantCulture;
    public static int Add(int a, int b) { return checked(a + b); }
    public static long Add(long a, long b) { return checked(a + b); }
    public static double Add(double a, double b) { return a + b; }
    public static decimal Add(decimal a, decimal b) { return a + b; }
    public static string Add(string a, string b) { return a + b; }
    public static string Cat(object a, object b) { return CStr(a) + CStr(b); }
    public static double Div(double a, double b) { return a / b; }
    public static int IntDiv(int a, int b) { return a / b; }
    public static long IntDiv(long a, long b) { return a / b; }
    public static bool Not(bool a) { return !a; }
    public static int Not(int a) { return ~a; }
    public static long Not(long a) { return ~a; }
    static bool IsNumber(object a) {
        return a is System.IConvertible && !(a is string) && !(a is char);
    }
    public static int Compare(object a, object b) {
        if (a is string || b is string || a is char || b is char) {
            if ((a == null || a is string || a is char) && (b == null || b is string || b is char))
                return string.CompareOrdinal(CStr(a), CStr(b));
        }
        return CDbl(a).CompareTo(CDbl(b));
    }
    public static string CStr(object a) {
        if (a == null) return "";
        if (a is bool) return (bool)a ? "True" : "False";
        // An enum is its number, not its member's name.
        if (a is System.Enum)
            return System.Convert.ToString(System.Convert.ChangeType(
                a, System.Enum.GetUnderlyingType(a.GetType()), Invariant), Invariant);
        if (a is double) return ((double)a).ToString("R", Invariant);
        if (a is float) return ((float)a).ToString("R", Invariant);
        if (a is System.IConvertible) return System.Convert.ToString(a, Invariant);
        return a.ToString();
    }
    public static double CDbl(object a) {
        if (a == null) return 0;
        if (a is bool) return (bool)a ? -1 : 0;
        if (a is string) {
            double d;
            if (double.TryParse((string)a, System.Globalization.NumberStyles.Float,
                                Invariant, out d))
                return d;
            throw new System.InvalidCastException(
                "Conversion from string \"" + a + "\" to type 'Double' is not valid.");
        }
        if (a is char || !IsNumber(a))
            throw new System.InvalidCastException(
                "Conversion from type '" + a.GetType().Name + "' to type 'Double' is not valid.");
        return System.Convert.ToDouble(a, Invariant);
    }
    public static float CSng(object a) { return (float)CDbl(a); }
    public static decimal CDec(object a) { return (decimal)CDbl(a); }
    public static long CLng(object a) {
        if (a is long || a is int || a is short || a is byte) return System.Convert.ToInt64(a);
        return checked((long)System.Math.Round(CDbl(a), System.MidpointRounding.ToEven));
    }
    public static int CInt(object a) { return checked((int)CLng(a)); }
    public static short CShort(object a) { return checked((short)CLng(a)); }
    public static byte CByte(object a) { return checked((byte)CLng(a)); }
    public static bool CBool(object a) {
        if (a is bool) return (bool)a;
        if (a is string) {
            bool b;
            if (bool.TryParse((string)a, out b)) return b;
        }
        return CDbl(a) != 0;
    }
    public static char CChar(object a) {
        string s = CStr(a);
        return s.Length == 0 ? '\0' : s[0];
    }
    public static object CObj(object a) { return a; }
    public static int NotConstant(int a) { return a; }
    public static int UBound(System.Array a) { return a.Length - 1; }
    public static int LBound(System.Array a) { return 0; }
"""

LOOSE = r"""
    public static double Add(string a, double b) { return CDbl(a) + b; }
    public static double Add(double a, string b) { return a + CDbl(b); }
    public static long IntDiv(double a, double b) { return CLng(a) / CLng(b); }
"""


def runtime_class(strict):
    """The C# of the runtime class for a journal's Option Strict."""
    return COMMON + ("" if strict else LOOSE) + "}\n"
