// What the generated C# stubs stand on: the base classes of the host's
// automation classes and the log every stub member writes one line to.
// Values are logged in a form every language writes alike (see Stub).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Text;

namespace QXOpen
{
    public class TaggedObject
    {
        // An object that existed before the journal, found by its sid in
        // this object (see Stub.Find).
        public TaggedObject Find(string sid) { return Stub.Find(this, sid); }
        public TaggedObject FindObject(string sid) { return Stub.Find(this, sid); }
        // The test log of an autotest journal is the host's: nothing is logged.
        public void PrintTestData(string name) { }
    }

    public class TransientObject
    {
        public void PrintTestData(string name) { }
    }

    // The session's log file: a journal recorded with autotest on writes its
    // comments as lines of it. Nothing is logged.
    public class StubLogFile
    {
        public void WriteLine(string text) { }
    }

    // A value of an id class. The journal writes one as a call of its
    // creator (Stub.Made), which makes the value its inputs name: the same
    // inputs the same value. A value the stubs answer otherwise is a value
    // of its own.
    public class IdObject
    {
        public int Id;
        // The creator and its inputs, as logged; null for a value of its own.
        public string Key;
    }

    public class IdCollection<T> where T : IdObject, new()
    {
        public T Find(int id)
        {
            T found = Stub.Made(new T(), typeof(T).FullName + ".Find", Stub.Int(id));
            found.Id = id;
            return found;
        }
    }

    // What a journal calls on its session besides the described members:
    // the undo marks, test output and log file of an autotest journal. They
    // are the library's own statements, not calls the host made, so they
    // log nothing.
    public class BaseSession : TaggedObject
    {
        public enum LibraryUnloadOption { Immediately = 0, AtTermination = 1, Explicitly = 2 }
        public enum MarkVisibility { Invisible = 0, Visible = 1 }
        public class UndoMarkId { }

        readonly StubLogFile logFile = new StubLogFile();

        public UndoMarkId SetUndoMark(MarkVisibility visibility, string name) { return new UndoMarkId(); }
        public void UndoToMark(UndoMarkId mark, string name) { }
        public void DeleteUndoMark(UndoMarkId mark, string name) { }
        public void SetTestOutput(string name, int version) { }
        public void CloseTestOutput() { }
        public void CompareTestOutput(string masterLog, string newLog) { }
        public StubLogFile LogFile { get { return logFile; } }
    }

    public class QXException : Exception
    {
        public void AssertErrorCode(int code) { }
        // A call that failed when recorded succeeds here (a stub fails no
        // call): the journal's catch block takes this exception.
        public static void ThrowUnexpectedSuccess() { throw new QXException(); }
    }

    // One line per call: "<Class>.<Member>[:get|:set] <subject> <input>...".
    // Objects are numbered in the order the log first meets them; doubles
    // are their bits; strings their UTF-16 code units in hex.
    public static class Stub
    {
        static readonly List<object> seen = new List<object>();
        static readonly List<object> seenIds = new List<object>();
        static readonly Dictionary<Type, object> singletons = new Dictionary<Type, object>();
        // Objects found so far, by context (stub objects compare by reference), then sid.
        static readonly Dictionary<object, Dictionary<string, TaggedObject>> found =
            new Dictionary<object, Dictionary<string, TaggedObject>>();
        static Dictionary<string, string> existing;
        // The objects found by their sids, in the order found: a cast of
        // one that fails names its sid and classes (see NameFailedCast).
        static readonly List<KeyValuePair<string, TaggedObject>> foundInOrder =
            new List<KeyValuePair<string, TaggedObject>>();

        static Stub()
        {
            AppDomain.CurrentDomain.UnhandledException += NameFailedCast;
        }

        // A journal casts what it finds to the class the object had when it
        // was recorded: a table that gives the sid another class fails the
        // cast, whose message names neither. This one names the sid, the
        // table's class and the cast's (read from the instruction that
        // failed). Any other failure, a conversion of the journal's own
        // included, is left to its own message.
        static void NameFailedCast(object sender, UnhandledExceptionEventArgs args)
        {
            InvalidCastException e = args.ExceptionObject as InvalidCastException;
            if (e == null || e.Message != new InvalidCastException().Message)
                return;
            Type target = CastTarget(e);
            if (target == null)
                return;
            for (int i = foundInOrder.Count - 1; i >= 0; --i)
            {
                string sid = foundInOrder[i].Key;
                if (target.IsInstanceOfType(foundInOrder[i].Value))
                    continue;
                Console.Error.WriteLine("Find(\"" + sid + "\") answered a " + existing[sid] +
                                        " (the class KELCORE_STUB_OBJECTS gives the sid), which the journal casts to " +
                                        target.FullName.Replace('+', '.') + ": correct the class of \"" + sid + "\" there");
                Console.Error.Flush();
                return;
            }
        }

        // The class of the castclass instruction that failed, else null.
        static Type CastTarget(Exception e)
        {
            try
            {
                StackFrame frame = new StackTrace(e, false).GetFrame(0);
                MethodBase method = frame.GetMethod();
                byte[] il = method.GetMethodBody().GetILAsByteArray();
                int at = frame.GetILOffset();
                // castclass <type token>, at the offset or just after it (the
                // offset may be that of the instruction loading the object).
                for (int i = Math.Max(at, 0); i <= at + 8 && i + 5 <= il.Length; ++i)
                    if (il[i] == 0x74)
                        return method.Module.ResolveType(BitConverter.ToInt32(il, i + 1));
            }
            catch (Exception)
            {
            }
            return null;
        }

        // The length of the arrays the stubs answer: the journal indexes
        // them as far as the host's answers went, which the stubs cannot
        // know. KELCORE_STUB_ARRAY_LENGTH sets it (default 1024).
        public static readonly int ArrayLength = ReadArrayLength();

        static int ReadArrayLength()
        {
            string text = Environment.GetEnvironmentVariable("KELCORE_STUB_ARRAY_LENGTH");
            int n;
            if (string.IsNullOrEmpty(text))
                return 1024;
            if (!int.TryParse(text, out n) || n < 0)
                throw new InvalidOperationException("KELCORE_STUB_ARRAY_LENGTH is not a length: " + text);
            return n;
        }

        // The object of the sid in the context: one object per context and
        // sid, of the class that the file named by KELCORE_STUB_OBJECTS gives
        // the sid ("<journal class> <sid>" a line). Logs nothing: finding is
        // not a call the host made.
        public static TaggedObject Find(object context, string sid)
        {
            Dictionary<string, TaggedObject> inContext;
            if (!found.TryGetValue(context, out inContext))
                found[context] = inContext = new Dictionary<string, TaggedObject>();
            TaggedObject o;
            if (inContext.TryGetValue(sid ?? "", out o))
                return o;
            string name;
            if (!Existing().TryGetValue(sid ?? "", out name))
                throw new InvalidOperationException("Find(\"" + sid + "\"): no object of this sid is known; " +
                    "list it as \"<journal class> " + sid + "\" in the file KELCORE_STUB_OBJECTS names");
            Type type = Type.GetType("QXOpen." + name);
            int dot = name.LastIndexOf('.');
            if (type == null && dot > 0)
                type = Type.GetType("QXOpen." + name.Substring(0, dot) + "+" + name.Substring(dot + 1));
            if (type == null || !typeof(TaggedObject).IsAssignableFrom(type))
                throw new InvalidOperationException("Find(\"" + sid + "\"): " + name + " is no tagged class of the stubs");
            o = (TaggedObject)Activator.CreateInstance(type);
            inContext[sid ?? ""] = o;
            foundInOrder.Add(new KeyValuePair<string, TaggedObject>(sid ?? "", o));
            return o;
        }

        static Dictionary<string, string> Existing()
        {
            if (existing != null)
                return existing;
            Dictionary<string, string> table = new Dictionary<string, string>();
            Dictionary<string, int> lineOf = new Dictionary<string, int>();
            string path = Environment.GetEnvironmentVariable("KELCORE_STUB_OBJECTS");
            if (string.IsNullOrEmpty(path))
                return existing = table;
            // "<journal class> <sid>" a line, separated by any white space;
            // blank lines and lines starting with # are skipped.
            string[] lines = File.ReadAllLines(path, Encoding.UTF8);
            for (int n = 0; n < lines.Length; ++n)
            {
                string line = lines[n].Trim();
                if (line.Length == 0 || line[0] == '#')
                    continue;
                int blank = 0;
                while (blank < line.Length && !char.IsWhiteSpace(line[blank]))
                    ++blank;
                string sid = line.Substring(blank).TrimStart();
                if (sid.Length == 0)
                    throw new InvalidOperationException("KELCORE_STUB_OBJECTS: " + path + " line " + (n + 1) +
                                                        ": a class without a sid (\"<journal class> <sid>\" a line)");
                if (lineOf.ContainsKey(sid))
                    throw new InvalidOperationException("KELCORE_STUB_OBJECTS: " + path + " lists the sid \"" + sid +
                                                        "\" twice (lines " + lineOf[sid] + " and " + (n + 1) + ")");
                lineOf[sid] = n + 1;
                table[sid] = line.Substring(0, blank);
            }
            return existing = table;
        }

        public static void Log(string label, object subject, params string[] inputs)
        {
            StringBuilder line = new StringBuilder(label);
            line.Append(' ').Append(subject == null ? "-" : Obj(subject));
            foreach (string input in inputs)
                line.Append(' ').Append(input);
            line.Append('\n');
            Console.Out.Write(line.ToString());
            Console.Out.Flush();
        }

        public static string Obj(object o)
        {
            if (o == null)
                return "null";
            for (int i = 0; i < seen.Count; ++i)
                if (ReferenceEquals(seen[i], o))
                    return "#" + (i + 1);
            seen.Add(o);
            return "#" + seen.Count;
        }

        public static string Int(int v) { return v.ToString(); }
        public static string Bool(bool v) { return v ? "T" : "F"; }

        // A double's 64 bits; every NaN as the quiet NaN, since a journal
        // writes a NaN without its sign and payload.
        public static string Dbl(double v)
        {
            if (double.IsNaN(v))
                return "d7ff8000000000000";
            return "d" + BitConverter.DoubleToInt64Bits(v).ToString("x16");
        }

        public static string Str(string s)
        {
            if (s == null)
                return "null";
            StringBuilder text = new StringBuilder("s");
            foreach (char c in s)
                text.Append(((int)c).ToString("x4"));
            return text.ToString();
        }

        // An id-class value: numbered in the order the log first meets it,
        // as the host's log numbers the values it was given, so that the
        // values the host told apart are told apart here.
        public static string Id(IdObject o)
        {
            if (o == null)
                return "null";
            object key = o.Key ?? (object)o;
            for (int i = 0; i < seenIds.Count; ++i)
                if (Equals(seenIds[i], key))
                    return "i" + (i + 1);
            seenIds.Add(key);
            return "i" + seenIds.Count;
        }

        // The value a creator makes: the one its label and inputs name.
        // Logs nothing: the host made no such call.
        public static T Made<T>(T value, string label, params string[] inputs) where T : IdObject
        {
            value.Key = label + " " + string.Join(" ", inputs);
            return value;
        }

        public static string Var(object v)
        {
            if (v == null) return "vnull";
            if (v is int) return "vi" + Int((int)v);
            if (v is double) return "v" + Dbl((double)v);
            if (v is bool) return "v" + Bool((bool)v);
            if (v is string) return "v" + Str((string)v);
            if (v is Array)
            {
                List<string> items = new List<string>();
                foreach (object item in (Array)v)
                    items.Add(Var(item));
                return "v[" + string.Join(" ", items) + "]";
            }
            return "v" + Obj(v);
        }

        public static string Rec(params string[] fields) { return "{" + string.Join(" ", fields) + "}"; }

        public static string Arr<T>(T[] values, Func<T, string> each)
        {
            if (values == null)
                return "null";
            List<string> items = new List<string>();
            foreach (T v in values)
                items.Add(each(v));
            return "[" + string.Join(" ", items) + "]";
        }

        public static T[] NewArray<T>(int n) where T : new()
        {
            T[] values = new T[n];
            for (int i = 0; i < n; ++i)
                values[i] = new T();
            return values;
        }

        public static T Singleton<T>() where T : new()
        {
            object found;
            if (!singletons.TryGetValue(typeof(T), out found))
                singletons[typeof(T)] = found = new T();
            return (T)found;
        }
    }
}
