// The log every generated Java stub member writes one line to, in the form
// the C# and C++ stubs write alike: "<Class>.<Member>[:get|:set] <subject>
// <input>...". Objects are numbered in the order the log first meets them;
// doubles are their bits; strings their UTF-16 code units in hex.
package qxopen;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.function.Supplier;

public final class Stub
{
    private static final List<Object> seen = new ArrayList<>();
    private static final List<Object> seenIds = new ArrayList<>();
    private static final Map<Class<?>, Object> singletons = new HashMap<>();
    // Objects found so far, by context (compared by identity), then sid.
    private static final Map<Object, Map<String, TaggedObject>> found = new IdentityHashMap<>();
    private static Map<String, String> existing;
    // The last object found by its sid, and the class the table gives it: a
    // cast of it that fails names the sid too.
    private static String lastSid, lastClass;

    static
    {
        // A journal casts what it finds to the class the object had when it
        // was recorded: a table that gives the sid another class fails the
        // cast, whose message names the classes but not the sid.
        Thread.UncaughtExceptionHandler previous = Thread.getDefaultUncaughtExceptionHandler();
        Thread.setDefaultUncaughtExceptionHandler((thread, e) -> {
            if (e instanceof ClassCastException && lastSid != null)
                System.err.println("find(\"" + lastSid + "\") answered a " + lastClass
                                   + " (the class KELCORE_STUB_OBJECTS gives the sid), which the journal casts to another class ("
                                   + e.getMessage() + "): correct the class of \"" + lastSid + "\" there");
            if (previous != null)
                previous.uncaughtException(thread, e);
            else
                e.printStackTrace();
            System.exit(1);
        });
    }

    // The length of the arrays the stubs answer: the journal indexes them
    // as far as the host's answers went, which the stubs cannot know.
    // KELCORE_STUB_ARRAY_LENGTH sets it (default 1024).
    public static final int ARRAY_LENGTH = readArrayLength();

    private static int readArrayLength()
    {
        String text = System.getenv("KELCORE_STUB_ARRAY_LENGTH");
        if (text == null || text.isEmpty())
            return 1024;
        try
        {
            int n = Integer.parseInt(text);
            if (n >= 0)
                return n;
        }
        catch (NumberFormatException e)
        {
        }
        throw new IllegalStateException("KELCORE_STUB_ARRAY_LENGTH is not a length: " + text);
    }

    // The object of the sid in the context: one object per context and sid,
    // of the class that the file named by KELCORE_STUB_OBJECTS gives the sid
    // ("<journal class> <sid>" a line). Logs nothing: finding is not a call
    // the host made.
    public static synchronized TaggedObject find(Object context, String sid)
    {
        Map<String, TaggedObject> inContext = found.computeIfAbsent(context, c -> new HashMap<>());
        String key = sid == null ? "" : sid;
        TaggedObject o = inContext.get(key);
        String name = existing().get(key);
        lastSid = key;
        lastClass = name;
        if (o != null)
            return o;
        if (name == null)
            throw new IllegalStateException("find(\"" + sid + "\"): no object of this sid is known; list it as \"<journal class> "
                                            + sid + "\" in the file KELCORE_STUB_OBJECTS names");
        // Stub packages are the journal's namespaces in lower case.
        int dot = name.lastIndexOf('.');
        String type = "qxopen." + (dot < 0 ? name : name.substring(0, dot).toLowerCase() + name.substring(dot));
        try
        {
            o = (TaggedObject)Class.forName(type).getDeclaredConstructor().newInstance();
        }
        catch (ReflectiveOperationException | ClassCastException e)
        {
            throw new IllegalStateException("find(\"" + sid + "\"): " + name + " is no tagged class of the stubs", e);
        }
        inContext.put(key, o);
        return o;
    }

    private static Map<String, String> existing()
    {
        if (existing != null)
            return existing;
        Map<String, String> table = new HashMap<>();
        Map<String, Integer> lineOf = new HashMap<>();
        String path = System.getenv("KELCORE_STUB_OBJECTS");
        if (path == null || path.isEmpty())
            return existing = table;
        List<String> lines;
        try
        {
            lines = Files.readAllLines(Paths.get(path), StandardCharsets.UTF_8);
        }
        catch (IOException e)
        {
            throw new IllegalStateException("KELCORE_STUB_OBJECTS: " + path + " cannot be read", e);
        }
        // "<journal class> <sid>" a line, separated by any white space;
        // blank lines and lines starting with # are skipped.
        for (int n = 0; n < lines.size(); ++n)
        {
            String line = lines.get(n).strip();
            if (line.isEmpty() || line.charAt(0) == '#')
                continue;
            int blank = 0;
            while (blank < line.length() && !Character.isWhitespace(line.charAt(blank)))
                ++blank;
            String sid = line.substring(blank).strip();
            if (sid.isEmpty())
                throw new IllegalStateException("KELCORE_STUB_OBJECTS: " + path + " line " + (n + 1)
                                                + ": a class without a sid (\"<journal class> <sid>\" a line)");
            Integer before = lineOf.put(sid, n + 1);
            if (before != null)
                throw new IllegalStateException("KELCORE_STUB_OBJECTS: " + path + " lists the sid \"" + sid
                                                + "\" twice (lines " + before + " and " + (n + 1) + ")");
            table.put(sid, line.substring(0, blank));
        }
        return existing = table;
    }

    private Stub() {}

    public static void Log(String label, Object subject, String... inputs)
    {
        StringBuilder line = new StringBuilder(label);
        line.append(' ').append(subject == null ? "-" : Obj(subject));
        for (String input : inputs)
            line.append(' ').append(input);
        line.append('\n');
        System.out.print(line);
        System.out.flush();
    }

    public static String Obj(Object o)
    {
        if (o == null)
            return "null";
        for (int i = 0; i < seen.size(); ++i)
            if (seen.get(i) == o)
                return "#" + (i + 1);
        seen.add(o);
        return "#" + seen.size();
    }

    public static String Int(int v) { return Integer.toString(v); }
    public static String Bool(boolean v) { return v ? "T" : "F"; }

    // A double's 64 bits; every NaN as the quiet NaN, since a journal writes
    // a NaN without its sign and payload.
    public static String Dbl(double v)
    {
        if (Double.isNaN(v))
            return "d7ff8000000000000";
        return "d" + String.format("%016x", Double.doubleToRawLongBits(v));
    }

    public static String Str(String s)
    {
        if (s == null)
            return "null";
        StringBuilder text = new StringBuilder("s");
        for (int i = 0; i < s.length(); ++i)
            text.append(String.format("%04x", (int)s.charAt(i)));
        return text.toString();
    }

    // An id-class value: numbered in the order the log first meets it, as
    // the host's log numbers the values it was given, so that the values the
    // host told apart are told apart here.
    public static String Id(IdObject o)
    {
        if (o == null)
            return "null";
        Object key = o.key != null ? o.key : o;
        for (int i = 0; i < seenIds.size(); ++i)
            if (seenIds.get(i).equals(key))
                return "i" + (i + 1);
        seenIds.add(key);
        return "i" + seenIds.size();
    }

    // The value a creator makes: the one its label and inputs name. Logs
    // nothing: the host made no such call.
    public static <T extends IdObject> T Made(T value, String label, String... inputs)
    {
        value.key = label + " " + String.join(" ", inputs);
        return value;
    }

    public static String Var(Object v)
    {
        if (v == null) return "vnull";
        if (v instanceof Integer) return "vi" + v;
        if (v instanceof Double) return "v" + Dbl((Double)v);
        if (v instanceof Boolean) return "v" + Bool((Boolean)v);
        if (v instanceof String) return "v" + Str((String)v);
        if (v instanceof Object[])
        {
            List<String> items = new ArrayList<>();
            for (Object item : (Object[])v)
                items.add(Var(item));
            return "v[" + String.join(" ", items) + "]";
        }
        return "v" + Obj(v);
    }

    public static String Rec(String... fields) { return "{" + String.join(" ", fields) + "}"; }
    public static String RecOf(StubRecord r) { return r == null ? "null" : r.stubLog(); }

    public static <T> String Arr(T[] values, Function<T, String> each)
    {
        if (values == null)
            return "null";
        List<String> items = new ArrayList<>();
        for (T v : values)
            items.add(each.apply(v));
        return "[" + String.join(" ", items) + "]";
    }

    public static String IntArr(int[] values)
    {
        if (values == null)
            return "null";
        List<String> items = new ArrayList<>();
        for (int v : values)
            items.add(Int(v));
        return "[" + String.join(" ", items) + "]";
    }

    public static String DblArr(double[] values)
    {
        if (values == null)
            return "null";
        List<String> items = new ArrayList<>();
        for (double v : values)
            items.add(Dbl(v));
        return "[" + String.join(" ", items) + "]";
    }

    public static String BoolArr(boolean[] values)
    {
        if (values == null)
            return "null";
        List<String> items = new ArrayList<>();
        for (boolean v : values)
            items.add(Bool(v));
        return "[" + String.join(" ", items) + "]";
    }

    public static <T> T[] fill(T[] values, Supplier<T> make)
    {
        for (int i = 0; i < values.length; ++i)
            values[i] = make.get();
        return values;
    }

    static synchronized Object singleton(Class<?> type) throws ReflectiveOperationException
    {
        Object found = singletons.get(type);
        if (found == null)
        {
            found = type.getDeclaredConstructor().newInstance();
            singletons.put(type, found);
        }
        return found;
    }
}
