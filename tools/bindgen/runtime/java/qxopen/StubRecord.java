// A struct stub: it logs its fields in declaration order.
package qxopen;

public interface StubRecord
{
    String stubLog();
}
