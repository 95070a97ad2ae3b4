package com.vorn.cv.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.TreeSet;
import java.util.jar.JarFile;
import org.junit.jupiter.api.Test;

/**
 * Every native method of every host class resolves to an export of the library, and the library
 * exports nothing else under the JNI naming rule.
 */
class NativeSurfaceTest {
    static {
        Engine.load();
    }

    /** The host classes: every top-level class of the host classes' jar. */
    private static List<Class<?>> hostClasses() throws Exception {
        List<Class<?>> classes = new ArrayList<>();
        try (JarFile jar = new JarFile(System.getProperty("corvane.jar"))) {
            for (var entries = jar.entries(); entries.hasMoreElements();) {
                String name = entries.nextElement().getName();
                if (name.endsWith(".class") && !name.contains("$"))
                    classes.add(Class.forName(
                            name.substring(0, name.length() - 6).replace('/', '.')));
            }
        }
        return classes;
    }

    private static List<Method> nativeMethods() throws Exception {
        List<Method> methods = new ArrayList<>();
        for (Class<?> owner : hostClasses())
            for (Method method : owner.getDeclaredMethods())
                if (Modifier.isNative(method.getModifiers()))
                    methods.add(method);
        methods.sort(Comparator.comparing((Method m) -> m.getDeclaringClass().getName())
                             .thenComparing(Method::getName));
        return methods;
    }

    private static Object neutral(Class<?> type) {
        if (type == boolean.class)
            return false;
        if (type == int.class)
            return 0;
        if (type == long.class)
            return 0L;
        if (type == double.class)
            return 0.0;
        return null;
    }

    private static String exportName(Method method) {
        String owner = method.getDeclaringClass().getName().replace("_", "_1").replace('.', '_');
        return "Java_" + owner + "_" + method.getName().replace("_", "_1");
    }

    @Test
    void everyNativeMethodIsExportedAndCallable() throws Exception {
        List<Method> methods = nativeMethods();
        assertTrue(methods.size() > 350, "found " + methods.size() + " native methods");
        Method delete = null;
        for (Method method : methods) {
            if (method.getName().equals("delete")) {
                delete = method; // last: everything after it returns its neutral value
                continue;
            }
            call(method);
        }
        call(delete);
        for (Method method : methods)
            call(method); // after delete() as well
    }

    private static void call(Method method) {
        Object[] arguments = new Object[method.getParameterCount()];
        Class<?>[] types = method.getParameterTypes();
        for (int i = 0; i < arguments.length; ++i)
            arguments[i] = neutral(types[i]);
        try {
            method.invoke(null, arguments);
        } catch (InvocationTargetException thrown) {
            if (!(thrown.getCause() instanceof Exception))
                fail(exportName(method) + " threw " + thrown.getCause());
        } catch (IllegalAccessException e) {
            fail(e);
        }
    }

    @Test
    void theLibraryExportsExactlyTheDeclaredNativeMethods() throws Exception {
        TreeSet<String> declared = new TreeSet<>();
        for (Method method : nativeMethods())
            declared.add(exportName(method));
        TreeSet<String> exported = new TreeSet<>();
        Process nm = new ProcessBuilder("nm", "-D", "--defined-only",
                System.getProperty("corvane.library")).start();
        try (BufferedReader lines = new BufferedReader(new InputStreamReader(nm.getInputStream()))) {
            for (String line; (line = lines.readLine()) != null;) {
                String symbol = line.substring(line.lastIndexOf(' ') + 1);
                if (symbol.startsWith("Java_"))
                    exported.add(symbol);
            }
        }
        assertEquals(0, nm.waitFor());
        assertEquals(declared, exported);
    }
}
