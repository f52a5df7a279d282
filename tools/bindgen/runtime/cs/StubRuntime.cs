// What the generated C# stubs stand on: the base classes of the host's
// automation classes and the log every stub member writes one line to.
// Values are logged in a form every language writes alike (see Stub).
using System;
using System.Collections.Generic;
using System.Text;

namespace QXOpen
{
    public class TaggedObject { }
    public class TransientObject { }

    // Objects of id classes: an int the journal finds through a collection.
    public class IdObject { public int Id; }

    public class IdCollection<T> where T : IdObject, new()
    {
        public T Find(int id) { T found = new T(); found.Id = id; return found; }
    }

    public class BaseSession : TaggedObject
    {
        public enum LibraryUnloadOption { Immediately = 0, AtTermination = 1, Explicitly = 2 }
    }

    public class QXException : Exception
    {
        public void AssertErrorCode(int code) { }
    }

    // One line per call: "<Class>.<Member>[:get|:set] <subject> <input>...".
    // Objects are numbered in the order the log first meets them; doubles
    // are their bits; strings their UTF-16 code units in hex.
    public static class Stub
    {
        static readonly List<object> seen = new List<object>();
        static readonly Dictionary<Type, object> singletons = new Dictionary<Type, object>();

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

        public static string Dbl(double v)
        {
            if (double.IsNaN(v))
                return "dnan";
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

        public static string Id(IdObject o) { return o == null ? "null" : "i" + o.Id; }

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
