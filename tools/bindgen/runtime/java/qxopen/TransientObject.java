package qxopen;

public class TransientObject
{
}
